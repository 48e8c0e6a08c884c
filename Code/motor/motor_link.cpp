// Motor link: one open, two text lines and one close per message.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fonction.h"

void controle_moteur(const double* angle)
{
    controle_moteur(angle, MOTOR_DEVICE);
}

void controle_moteur(const double* angle, const char* device)
{
    // Write-only, never created or truncated, never our controlling terminal:
    // with the board unplugged a plain "w" open would make a regular file of
    // the device path and the messages would silently go there.
    const int fd = open(device, O_WRONLY | O_NOCTTY);
    FILE* fichier = fd < 0 ? nullptr : fdopen(fd, "w");
    if (fichier == nullptr) {
        const int open_error = errno;
        puts("Erreur ouverture fichier");
        errno = open_error;
        perror((std::string("fopen failed for ") + device).c_str());
        if (fd >= 0) close(fd);
        exit(1);
    }
    fprintf(fichier, "%d\n", static_cast<int>(angle[0]));
    fprintf(fichier, "%d\n", static_cast<int>(angle[1]));
    fclose(fichier);
}

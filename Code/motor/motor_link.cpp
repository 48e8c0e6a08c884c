// Motor link: one open, two text lines and one close per message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "Board/host/board_message.h"
#include "Board/host/board_path.h"
#include "Code/motor/motor_link.h"

namespace {

// The board's serial port, write-only and blocking; -1 with errno set when
// it cannot be had.
int open_board(const char* device)
{
    // Never created or truncated, never our controlling terminal: with the
    // board unplugged a plain "w" open would make a regular file of the
    // device path and the messages would silently go there. Opened without
    // blocking, or a FIFO with no reader or a serial line waiting for
    // carrier would hold the loop forever; the writes then block as usual.
    const int fd = open(device, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Only a character device can be the board (a pseudo-terminal stands in
    // for it in simulation). Anything else at the path, say a file left by
    // an `echo > /dev/ttyACM0` while the board was unplugged, is no board:
    // said as such, and never written to.
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISCHR(st.st_mode)) {
        const int error = known ? ENODEV : errno;
        close(fd);
        errno = error;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void controle_moteur(const double* angle) { controle_moteur(angle, kDefaultBoardPath); }

void controle_moteur(const double* angle, const char* device)
{
    const int fd = open_board(device);
    FILE* fichier = fd < 0 ? nullptr : fdopen(fd, "w");
    if (fichier == nullptr) {
        const int open_error = errno;
        puts("Erreur ouverture fichier");
        errno = open_error;
        perror((std::string("fopen failed for ") + device).c_str());
        // At once, and past exit's teardown: it would destroy the audio
        // library under a click sound still playing, which aborts.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(1);
    }
    // One write for the whole message at the close: on a terminal the stream
    // would be line-buffered, and the board takes a pause of 20 ms between
    // the two lines for the start of a new message.
    setvbuf(fichier, nullptr, _IOFBF, BUFSIZ);
    fputs(board_message(static_cast<int>(angle[0]), static_cast<int>(angle[1])).c_str(), fichier);
    fclose(fichier);
}

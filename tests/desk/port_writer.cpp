// Writes one pan-tilt message to a board port the way a program chooses to
// open it (fopen, open or openat), after checking the port with stat and
// access as programs that look before they open do. Exit 1 with the call
// that failed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const std::string how = argv[1];
    const char* port = argv[2];
    const char* message = argv[3];
    struct stat st;
    if (stat(port, &st) != 0 || !S_ISCHR(st.st_mode)) return std::perror("stat"), 1;
    if (access(port, W_OK) != 0) return std::perror("access"), 1;
    if (how == "fopen") {
        std::FILE* f = std::fopen(port, "w");
        if (!f) return std::perror("fopen"), 1;
        std::fputs(message, f);
        return std::fclose(f) == 0 ? 0 : 1;
    }
    const int fd = how == "open" ? open(port, O_WRONLY | O_NOCTTY)
                                 : openat(AT_FDCWD, port, O_WRONLY | O_NOCTTY);
    if (fd < 0) return std::perror(how.c_str()), 1;
    const ssize_t n = write(fd, message, std::strlen(message));
    close(fd);
    return n == static_cast<ssize_t>(std::strlen(message)) ? 0 : 1;
}

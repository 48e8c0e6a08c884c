// Rows of text into a file, each there whole or not at all, and the writer
// never kept waiting: a trace that a full disk, a FIFO's gone or stalled
// reader cuts short still ends with its last whole row, and the program
// that writes it goes on.
#pragma once

#include <string>

class RowFile {
public:
    enum class Opening {
        replace,  // the file emptied first, or made
        append,   // to the end of a file that is there, which others may append to
    };

    RowFile() = default;
    ~RowFile();
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    // Opens path for rows. A FIFO that no one reads is refused rather than
    // waited for. False when it cannot be opened; reason() says why.
    bool open(const std::string& path, Opening opening);
    // Writes row, a whole line, in one write(2). What a full disk took of
    // it is cut off again; a pipe that cannot take it at once is not waited
    // for, and one whose reader is gone raises no SIGPIPE. On any failure
    // the file is given up and closed. False then, and once given up.
    bool write(const std::string& row);

    bool is_open() const { return fd_ >= 0; }
    // Why the file could not be opened, or was given up, in words.
    const std::string& reason() const { return reason_; }

private:
    void give_up(int error);

    int fd_ = -1;
    std::string path_, reason_;
};

// --publish's listening socket: a Unix stream socket at a path, readable by
// its owner only, removed when the run ends. A socket left at the path by a
// run that was killed is taken over only when nothing listens on it; a live
// one, or anything that is not a socket, is left alone.
#pragma once

#include <string>

class PublishSocket {
public:
    PublishSocket() = default;
    ~PublishSocket();
    PublishSocket(const PublishSocket&) = delete;
    PublishSocket& operator=(const PublishSocket&) = delete;

    // Listens at path, non-blocking; false, with `error` saying why, when
    // it cannot.
    bool open(const std::string& path, std::string& error);
    // A client waiting to be taken, non-blocking and close-on-exec; -1 when
    // none waits.
    int accept_client() const;

private:
    std::string path_;
    int fd_ = -1;
};

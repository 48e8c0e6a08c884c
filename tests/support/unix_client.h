// A client of a Unix stream socket, as a program outside would be: it
// connects, sends lines and reads the lines that come, or reads nothing.
#pragma once

#include <string>
#include <vector>

namespace support {

class UnixClient {
public:
    // Connects to path; connected() says whether it did.
    explicit UnixClient(const std::string& path);
    ~UnixClient();
    UnixClient(const UnixClient&) = delete;
    UnixClient& operator=(const UnixClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& line);  // the newline added
    // The next whole line within timeout_s; empty when none came.
    std::string line(double timeout_s = 10);
    // The next line that `wanted` accepts, skipping others.
    template <class Wanted>
    std::string line_where(Wanted wanted, double timeout_s = 10)
    {
        for (int i = 0; i < 1000; ++i) {
            const std::string l = line(timeout_s);
            if (l.empty() || wanted(l)) return l;
        }
        return {};
    }
    // Whether the other end has closed (all it sent read first).
    bool closed(double timeout_s = 10);
    // Whether the other end has closed, looked at without reading: a client
    // that never reads stays so.
    bool hung_up() const;

private:
    bool fill(double timeout_s);

    int fd_ = -1;
    std::string held_;
    bool ended_ = false;
};

}  // namespace support

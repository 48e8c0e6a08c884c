// One client of --publish: its socket, never waited on, the lines held for
// it and the lines it sent, cut up.
#pragma once

#include <string>
#include <vector>

#include "Follow/client_buffer.h"
#include "Follow/line_reader.h"

class StreamClient {
public:
    explicit StreamClient(int fd);  // a connected, non-blocking socket, now owned
    ~StreamClient();
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    // The lines it sent since the last call; false once it has gone.
    bool read_lines(std::vector<LineReader::Line>& lines);
    // A line for it at `now` (seconds), sent as far as its socket takes
    // it; false once it has gone.
    bool send(const std::string& line, double now);
    long dropped() const { return buffer_.dropped(); }
    bool far_behind(double now) const { return buffer_.far_behind(now); }

private:
    bool flush();

    int fd_;
    ClientBuffer buffer_;
    LineReader reader_;
    bool said_all_ = false;
};

// Writes `line` to a socket that is not kept, without waiting: a client
// turned away.
void send_once(int fd, const std::string& line);

// The board on its serial port, held open by the run.
#pragma once

#include "Board/host/board_port.h"
#include "Follow/board_link.h"

class PortLink : public BoardLink {
public:
    explicit PortLink(BoardPort& port) : port_(port) {}

    PortResult ask_version(BoardAnswer& answer) override { return port_.ask_version(answer); }
    PortResult write(const std::string& bytes) override { return port_.write(bytes); }
    bool present() override { return port_.present(); }

private:
    BoardPort& port_;
};

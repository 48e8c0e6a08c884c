// Commands from outside the run, taken by the loop once a frame: the source
// reads what has come without waiting, and hands each command to the taker,
// whose answer goes back to whoever sent it.
#pragma once

#include <optional>
#include <string>

#include "Follow/commands.h"

class CommandTaker {
public:
    virtual ~CommandTaker() = default;
    // Acts on the command; the error when it is refused, having changed
    // nothing.
    virtual std::optional<std::string> obey(const Command& command) = 0;
};

class CommandSource {
public:
    virtual ~CommandSource() = default;
    virtual void poll(CommandTaker& taker) = 0;
};

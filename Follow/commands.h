// The lines a client of --publish sends: one command each, parsed here into
// what the loop acts on, or the error its answer names.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

struct PauseCommand {};
struct ResumeCommand {};
struct LookCommand {
    double pan, tilt;  // degrees, within the servo range
};
struct HomeCommand {};
struct PickCommand {
    double x, y;  // the frame's pixel
};
struct StatusCommand {};

using Command =
    std::variant<PauseCommand, ResumeCommand, LookCommand, HomeCommand, PickCommand, StatusCommand>;

// A line refused, and why.
struct BadCommand {
    std::string error;
};

// The longest line taken, its newline included: a client's lines are typed
// or scripted, never data.
constexpr std::size_t kMaxCommandLine = 256;

// One line, its newline taken off: "pause", "resume", "look PAN TILT",
// "home", "pick X Y", "status". Words apart by spaces or tabs; a carriage
// return at the end, as socat -t or a terminal may send, is ignored.
std::variant<Command, BadCommand> parse_command(const std::string& line);

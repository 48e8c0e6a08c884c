/*
 * Splits a client's line into words and turns it into a typed command or a refusal with its
 * reason. parse_command() checks length and emptiness, then picks by the first word; the helpers
 * check what follows it, so they can count on that word being there.
 */
#include "Follow/commands.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Board/servos.h"

namespace {

std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A whole word as a finite number.
bool number(const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // strtod stops at the first character it cannot use, so "90deg" is refused by the end check,
    // and "nan" or "inf" by isfinite.
    return !word.empty() && *end == '\0' && std::isfinite(value);
}

bool in_servo_range(double angle) { return angle >= SERVO_MIN_ANGLE && angle <= SERVO_MAX_ANGLE; }

std::variant<Command, BadCommand> look(const std::vector<std::string>& w)
{
    double pan = 0, tilt = 0;
    // The count is tested first, so w[1] and w[2] exist when read.
    if (w.size() != 3 || !number(w[1], pan) || !number(w[2], tilt))
        return BadCommand{"look takes PAN TILT in degrees"};
    if (!in_servo_range(pan) || !in_servo_range(tilt))
        return BadCommand{"look takes angles from " + std::to_string(SERVO_MIN_ANGLE) + " to "
                          + std::to_string(SERVO_MAX_ANGLE) + " degrees"};
    return LookCommand{pan, tilt};
}

std::variant<Command, BadCommand> pick(const std::vector<std::string>& w)
{
    double x = 0, y = 0;
    if (w.size() != 3 || !number(w[1], x) || !number(w[2], y))
        return BadCommand{"pick takes X Y in pixels"};
    // Whether the pixel lies in the frame is not checked here.
    return PickCommand{x, y};
}

// A command of one word, with nothing after it.
std::variant<Command, BadCommand> alone(const std::vector<std::string>& w, Command c)
{
    if (w.size() != 1) return BadCommand{w[0] + " takes nothing after it"};
    return c;
}

}  // namespace

std::variant<Command, BadCommand> parse_command(const std::string& line)
{
    // The 1 stands for the newline already taken off: 255 characters pass, 256 are refused.
    if (line.size() + 1 > kMaxCommandLine)
        return BadCommand{"line too long (over " + std::to_string(kMaxCommandLine) + " bytes)"};
    const std::vector<std::string> w = words_of(line);
    if (w.empty()) return BadCommand{"empty line"};
    if (w[0] == "pause") return alone(w, PauseCommand{});
    if (w[0] == "resume") return alone(w, ResumeCommand{});
    if (w[0] == "home") return alone(w, HomeCommand{});
    if (w[0] == "status") return alone(w, StatusCommand{});
    if (w[0] == "look") return look(w);
    if (w[0] == "pick") return pick(w);
    // Cut to 32 characters to keep the answer short.
    return BadCommand{"unknown command \"" + w[0].substr(0, 32) + "\""};
}

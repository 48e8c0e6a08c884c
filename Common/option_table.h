// A program's options as one table, read by both its parser and its usage,
// so that the two cannot drift apart.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace option_table {

// One option. A setter that refuses its value returns false with a message
// that names the option; without one the table names it, over the usage.
// An empty value the table refuses itself, before the setter sees it.
template <class Line>
struct Option {
    const char* name;   // "--camera"
    const char* value;  // its value's placeholder, null for a flag
    std::string help;   // '\n' starts a further line of it
    std::function<bool(Line&, const char* value, std::string& message)> set;
    bool ends = false;  // --help: the rest of the command line is not read
};

template <class Line>
using Table = std::vector<Option<Line>>;

// What a command line asks of its program.
enum class Outcome {
    run,    // every option taken
    help,   // an option that ends the line came
    error,  // the message says which option was wrong, and why
};

struct Parse {
    Outcome outcome = Outcome::run;
    int next = 0;         // the first argument not read
    std::string message;  // with error: "unknown option --bogus", "--camera needs a value"
    // With error: the usage follows the message, for a line of the wrong
    // shape; a value refused says enough in its one line.
    bool usage = false;
};

// A value or a combination the program refuses, in one line.
inline Parse refused(std::string message) { return {Outcome::error, 0, std::move(message), false}; }

// A line of the wrong shape: an unknown option, a missing value, an option
// that has no place there. The usage follows the message.
inline Parse wrong_line(std::string message)
{
    return {Outcome::error, 0, std::move(message), true};
}

// Reads argv[first...] into line. With stop_at_double_dash, "--" ends the
// options and next is its index; a value may still be "--".
template <class Line>
Parse parse(const Table<Line>& table, int argc, char** argv, Line& line, int first = 1,
            bool stop_at_double_dash = false)
{
    Parse result;
    int i = first;
    for (; i < argc; ++i) {
        if (stop_at_double_dash && std::strcmp(argv[i], "--") == 0) break;
        const Option<Line>* found = nullptr;
        for (const Option<Line>& o : table)
            if (std::strcmp(argv[i], o.name) == 0) found = &o;
        if (found == nullptr) {
            result = wrong_line(std::string("unknown option ") + argv[i]);
            break;
        }
        if (found->value && i + 1 >= argc) {
            result = wrong_line(std::string(found->name) + " needs a value");
            break;
        }
        const char* value = found->value ? argv[++i] : nullptr;
        // Most often a script's unset variable: running on the option's
        // default instead would do what nobody asked.
        if (value && *value == '\0') {
            result = refused(std::string(found->name) + " needs a value, not an empty one");
            break;
        }
        std::string message;
        if (!found->set(line, value, message)) {
            result = message.empty() ? wrong_line(std::string(found->name) + " has no place here")
                                     : refused(message);
            break;
        }
        if (found->ends) {
            result.outcome = Outcome::help;
            ++i;
            break;
        }
    }
    result.next = i;
    return result;
}

// For a program that runs a command given after "--" (parsed with
// stop_at_double_dash): the line as read, or refused when it has no "--" or
// nothing after it.
inline Parse with_command_after_double_dash(const Parse& read, int argc)
{
    if (read.outcome != Outcome::run) return read;
    if (read.next >= argc) return wrong_line("a command goes after --");
    if (read.next + 1 >= argc) return wrong_line("no command after --");
    return read;
}

// A number option's value: the whole of `text` a number from low to high.
inline bool number_in(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= low && v <= high)) return false;
    value = v;
    return true;
}

// The same for a whole number.
inline bool whole_number_in(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// How every program answers a line it is not to run, with `usage` its
// usage text: for help the usage on standard output, status 0; for an
// error "NAME: MESSAGE" on standard error, the usage after it for a line of
// the wrong shape, status 2.
inline int answer(const Parse& parsed, const char* name, const std::string& usage)
{
    if (parsed.outcome == Outcome::help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    std::fprintf(stderr, "%s: %s\n%s", name, parsed.message.c_str(),
                 parsed.usage ? usage.c_str() : "");
    return 2;
}

// The option list of a usage: "  NAME VALUE  help", the help in a column of
// its own from width + 4 on; a longer name pushes its first line along.
template <class Line>
std::string usage_lines(const Table<Line>& table, std::size_t width)
{
    std::string text;
    for (const Option<Line>& o : table) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        if (left.size() < width) left.resize(width, ' ');
        text += "  " + left + "  ";
        for (char c : o.help) {
            text += c;
            if (c == '\n') text += std::string(width + 4, ' ');
        }
        text += '\n';
    }
    return text;
}

}  // namespace option_table

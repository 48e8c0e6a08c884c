// A program's options as one table, read by both its parser and its usage,
// so that the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace option_table {

// One option. A setter that refuses its value returns false; with a message
// the program prints that message, without one the usage.
template <class Line>
struct Option {
    const char* name;   // "--camera"
    const char* value;  // its value's placeholder, null for a flag
    std::string help;   // '\n' starts a further line of it
    std::function<bool(Line&, const char* value, std::string& message)> set;
    bool ends = false;  // the rest of the command line is not read (--help)
};

template <class Line>
using Table = std::vector<Option<Line>>;

enum class Outcome {
    ok,        // every option taken, or one that ends the line
    bad_line,  // an unknown option, a missing value or a refusal without a message
    refused,   // a setter's message says why
};

struct Parse {
    Outcome outcome = Outcome::ok;
    int next = 0;         // the first argument not read
    std::string message;  // with refused
};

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
        if (found == nullptr || (found->value && i + 1 >= argc)) {
            result.outcome = Outcome::bad_line;
            break;
        }
        const char* value = found->value ? argv[++i] : nullptr;
        if (!found->set(line, value, result.message)) {
            result.outcome = result.message.empty() ? Outcome::bad_line : Outcome::refused;
            break;
        }
        if (found->ends) {
            ++i;
            break;
        }
    }
    result.next = i;
    return result;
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

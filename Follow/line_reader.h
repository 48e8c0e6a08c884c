// A client's bytes cut into its lines. A line longer than the longest taken
// is one bad line, however long, and is not looked into.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class LineReader {
public:
    explicit LineReader(std::size_t longest) : longest_(longest) {}

    struct Line {
        std::string text;  // without its newline
        bool too_long = false;
    };

    void add(const char* bytes, std::size_t n);
    // The next whole line, if one has come.
    std::optional<Line> next();

private:
    std::size_t longest_;
    std::string partial_;
    bool overlong_ = false;  // the line being read is already too long
};

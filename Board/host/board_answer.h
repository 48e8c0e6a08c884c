// What the board sent back to the query "?", read one way by every program
// that asks: the doctor and the follower name the same answer alike.
#pragma once

#include <cstddef>
#include <string>

struct BoardAnswer {
    bool answered = false;
    std::string line;            // its first bytes, without the line ending
    std::size_t line_bytes = 0;  // the whole line's length
    double seconds = 0;          // from the open to the answer
    // Without an answer: how many bytes came all the same, and the first.
    std::size_t received = 0;
    std::string first_bytes;
};

// Splits what comes into lines, keeping at most a few hundred bytes of each.
// Empty lines (a booting board's bare "\n" or "\r\n") are no answer.
class AnswerLines {
public:
    // True once a line that is not empty is complete; it is then in
    // answer.line, and `answered` is set.
    bool add(const char* bytes, std::size_t n, BoardAnswer& answer);

private:
    std::string line_;
    std::size_t length_ = 0;
};

enum class FirmwareAnswer { ours, other_version, not_ours };
// What `line` says: Orvisto's firmware ("orvisto-board N", N a plain
// decimal number) in this build's version, in another (given in
// `version`), or something else.
FirmwareAnswer read_firmware_answer(const std::string& line, std::string& version);
// The version this build's programs expect.
const char* expected_firmware_version();

// What this build knows of a version of Orvisto's firmware, as
// read_firmware_answer gives it: version 4 takes angles to a hundredth of a
// degree ("94.35"), the older version 3 whole degrees only. Both are ours;
// of any other, newer or older, this build cannot say what it takes.
bool known_firmware_version(const std::string& version);
bool takes_fractions(const std::string& version);

// The answer in words, without advice: "PORT answers "…", which is not
// Orvisto's firmware", "the board runs orvisto-board version N, and this
// Orvisto is built for version M", for an older one this build knows "the
// board runs orvisto-board version 3, older than this Orvisto's M: it takes
// whole degrees only", or "the board runs orvisto-board version M". Only for
// an answer that came.
std::string answer_in_words(const BoardAnswer& answer, const std::string& port);

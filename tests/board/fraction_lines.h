// Lines with a fraction of a degree, and the angles, in hundredths, that the
// board must take from them. The parser on the host and the firmware on its
// simulated microcontroller are both fed these very bytes. Every case starts
// with a whole message of its own, so that the board's start pose, which
// differs between the two, never shows.
#pragma once

#include <string>
#include <vector>

namespace fraction_lines {

// Bytes put on the line back to back, then a pause before the next ones.
struct Burst {
    std::string bytes;
    unsigned then_ms;
};

struct Case {
    const char* name;
    std::vector<Burst> bursts;
    int pan_centi, tilt_centi;
};

// The pause that leaves a line's angle in place, and then a silence long
// enough to restart the alternation at pan.
constexpr unsigned kPause = 100;
constexpr unsigned kSilence = 25;

inline std::vector<Burst> after_a_message(std::string bytes)
{
    return {{"70\r\n110\r\n", kPause}, {std::move(bytes), 0}};
}

inline const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"hundredths", after_a_message("94.35\r\n100.05\r\n"), 9435, 10005},
        {"tenths", after_a_message("94.5\r\n100.2\r\n"), 9450, 10020},
        {"lf", after_a_message("94.35\n100.5\n"), 9435, 10050},
        {"whole_and_fraction", after_a_message("94\r\n100.50\r\n"), 9400, 10050},
        {"zeros", after_a_message("094.30\r\n0100.00\r\n"), 9430, 10000},
        {"signs", after_a_message("+94.35\r\n-94.35\r\n"), 9435, 3000},
        {"clamp_low", after_a_message("29.99\r\n0.5\r\n"), 3000, 3000},
        {"clamp_high", after_a_message("130.01\r\n999.99\r\n"), 13000, 13000},
        {"range_ends", after_a_message("30.00\r\n130.00\r\n"), 3000, 13000},
        {"within_a_hundredth_of_the_ends", after_a_message("30.01\r\n129.99\r\n"), 3001, 12999},
        // Refused: the servo keeps its angle, the line its turn.
        {"point_without_digit", after_a_message("94.\r\n100.5\r\n"), 7000, 10050},
        {"point_first", after_a_message(".5\r\n100.5\r\n"), 7000, 10050},
        {"point_alone", after_a_message(".\r\n100.5\r\n"), 7000, 10050},
        {"sign_then_point", after_a_message("-.5\r\n100.5\r\n"), 7000, 10050},
        {"three_decimals", after_a_message("94.351\r\n100.500\r\n"), 7000, 11000},
        {"two_points", after_a_message("9.4.3\r\n100..5\r\n"), 7000, 11000},
        {"point_at_the_end", after_a_message("94.5.\r\n100.5\r\n"), 7000, 10050},
        {"sign_after_point", after_a_message("94.-5\r\n100.+5\r\n"), 7000, 11000},
        {"letter_after_point", after_a_message("94.a\r\n100.5x\r\n"), 7000, 11000},
        {"comma", after_a_message("94,5\r\n100.5\r\n"), 7000, 10050},
        {"spaces", after_a_message(" 94.5\r\n100.5 \r\n"), 7000, 11000},
        // The silence rules hold with fractions as with whole numbers.
        {"silence_drops_a_cut_fraction",
         {{"70\r\n110\r\n", kPause}, {"94.3", kSilence}, {"95.5\r\n100.25\r\n", 0}},
         9550,
         10025},
        {"silence_in_the_middle_of_a_pair",
         {{"70\r\n110\r\n", kPause}, {"94.5\r\n", kSilence}, {"100.25\r\n", 0}},
         10025,
         11000},
    };
    return table;
}

}  // namespace fraction_lines

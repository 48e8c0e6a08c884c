/*
 * Builds the lines in whole-number arithmetic, so no hundredth is lost to rounding.
 */
#include "Board/host/board_message.h"

#include <cstdlib>

std::string board_message(int pan, int tilt)
{
    return std::to_string(pan) + "\n" + std::to_string(tilt) + "\n";
}

std::string centi_degrees_text(int hundredths)
{
    const int size = std::abs(hundredths);
    // The sign is added apart, as -50 / 100 is 0 and would lose it: -50 gives "-0.5".
    std::string text = (hundredths < 0 ? "-" : "") + std::to_string(size / 100);
    const int fraction = size % 100;
    if (fraction == 0) return text;
    text += '.';
    // The tenths stay even when 0: 9405 gives "94.05".
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    return text;
}

std::string board_message_centi(int pan, int tilt)
{
    return centi_degrees_text(pan) + "\n" + centi_degrees_text(tilt) + "\n";
}

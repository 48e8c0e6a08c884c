/*
 * Formats a band as text and unites two bands.
 */
#include "Tune/band_edit.h"

#include <algorithm>

std::string to_text(const Band& b)
{
    return std::to_string(b.LowH) + " " + std::to_string(b.HighH) + " " + std::to_string(b.LowS)
           + " " + std::to_string(b.HighS) + " " + std::to_string(b.LowV) + " "
           + std::to_string(b.HighV);
}

Band merged(const Band& a, const Band& b)
{
    // Lower bounds take the smaller value, upper ones the larger: hues 20-30 and 5-12 give 5-30,
    // gap included.
    return {std::min(a.LowH, b.LowH),   std::max(a.HighH, b.HighH), std::min(a.LowS, b.LowS),
            std::max(a.HighS, b.HighS), std::min(a.LowV, b.LowV),   std::max(a.HighV, b.HighV)};
}

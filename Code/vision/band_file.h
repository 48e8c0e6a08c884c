// A band in a file of its own: one plain line of the six bounds,
// "LowH HighH LowS HighS LowV HighV", as orvisto-tune prints them after
// "band:". orvisto-tune --save-band writes it; orvisto-follow --band reads it.
#pragma once

#include <optional>
#include <string>

#include "Code/vision/band.h"

// The band's line, without its line feed.
std::string band_line(const Band& band);

// Reads the file; none with `error` saying what is wrong with it.
std::optional<Band> read_band_file(const std::string& path, std::string& error);
// Writes the line; false with `error`.
bool write_band_file(const std::string& path, const Band& band, std::string& error);

// The band as the tuning tool writes and widens it.
#pragma once

#include <string>

#include "Code/vision/band.h"

// "LowH HighH LowS HighS LowV HighV".
std::string to_text(const Band& band);

// The smallest band holding both.
Band merged(const Band& a, const Band& b);

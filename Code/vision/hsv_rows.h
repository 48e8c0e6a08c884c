// BGR to HSV a row at a time with AVX2, for the row pass: bit for bit what
// cv::cvtColor(COLOR_BGR2HSV) gives 8-bit pictures (hue 0 to 179). Only
// where row_pass_available() (locator_path.h).
#pragma once

#include <cstdint>

// width pixels from bgr into hsv.
void bgr_to_hsv(const uint8_t* bgr, uint8_t* hsv, int width);

// BGR to HSV a row at a time, with AVX2 where the processor has it: bit for
// bit what cv::cvtColor(COLOR_BGR2HSV) gives 8-bit pictures (hue 0 to 179).
#pragma once

#include <cstdint>

// width pixels from bgr into hsv.
void bgr_to_hsv(const uint8_t* bgr, uint8_t* hsv, int width);

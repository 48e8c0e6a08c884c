// The locator's convert, smooth and threshold, row by row with AVX2: the
// row pass, which runs only where locator_path.h chooses it.
//
// locate_rows gives bit for bit what cv::cvtColor(BGR2HSV), a 15 x 15
// cv::GaussianBlur (sigma 0, edge replicated) and cv::inRange of the whole
// frame give for the rows asked, reading the neighbour rows it needs. The
// library's 8-bit Gaussian is exact integer arithmetic on a kernel in 256ths,
// rounded once at the end, so any order of the sums gives the same pixels;
// this one sums across, then down, in 16 and 32 bits.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

// The smoothing's square aperture, in pixels: the locator's library path
// asks for it, and the row pass is written for its kernel.
constexpr int kSmoothingAperture = 15;

// Inclusive per-channel bounds as cv::inRange applies them to 8-bit pixels.
struct ByteBounds {
    uint8_t low[3], high[3];
};

// The bounds cv::inRange uses for these: clamped to 0..255, and a channel
// whose range is empty or wholly outside matches nothing.
ByteBounds byte_bounds(const int low[3], const int high[3]);

// frame: 8-bit BGR; HSV and Binaire: the frame's size, CV_8UC3 and CV_8UC1.
void locate_rows(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire, const ByteBounds& bounds,
                 cv::Range rows);

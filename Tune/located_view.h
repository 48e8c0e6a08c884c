// The tracker's locator run with a given band, and what it found.
#pragma once

#include <climits>
#include <string>

#include <opencv2/core.hpp>

#include "Tune/band_edit.h"

struct Located {
    int posX = INT_MIN, posY = INT_MIN;  // the no-target marker when the mask is empty
    double mask_share = 0;               // share of the frame's pixels in the band, 0 to 1

    bool found() const { return posX != INT_MIN; }
};

// traitement and Position_moy with `band`, into the caller's work images.
Located locate(const cv::Mat& frame, const Band& band, cv::Mat& hsv, cv::Mat& mask);

// The camera view's status line: the mask's share, the centroid, and
// whether the tracker's built-in band finds a target too.
// `exposure`, for a camera, says whether its exposure is locked.
std::string status_line(const Located& current, bool built_in_finds,
                        const std::string& exposure = {});

// Writes the line across the bottom of the view, on a dark strip.
void draw_status(cv::Mat& view, const std::string& line);

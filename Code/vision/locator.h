// The colour target locator.
#pragma once

#include <opencv2/core.hpp>

// Fills HSV (the smoothed HSV frame) and Binaire (255 inside the band).
void traitement(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire, int LowH, int HighH, int LowS,
                int HighS, int LowV, int HighV);
// Centroid of the mask's non-zero pixels, or INT_MIN in both when empty.
void Position_moy(const cv::Mat& Binaire, int* posX, int* posY);
// The same centroid to a fraction of a pixel, which the whole pixels above
// drop; false when the mask is empty.
bool mask_centroid(const cv::Mat& Binaire, double* x, double* y);

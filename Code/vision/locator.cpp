// Colour target locator: frame -> smoothed HSV -> mask -> centroid.
#include <climits>

#include <opencv2/imgproc.hpp>

#include "fonction.h"

void traitement(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire,
                int LowH, int HighH, int LowS, int HighS, int LowV, int HighV)
{
    cv::cvtColor(frame, HSV, cv::COLOR_BGR2HSV);
    // 15 x 15 kernel, sigmas derived from it; replicated border as the
    // old C smoothing had, so targets at the picture's edge keep their colour.
    cv::GaussianBlur(HSV, HSV, cv::Size(15, 15), 0, 0, cv::BORDER_REPLICATE);
    const cv::Scalar valinf(LowH, LowS, LowV, 0);
    const cv::Scalar valsup(HighH, HighS, HighV, 0);
    cv::inRange(HSV, valinf, valsup, Binaire);
}

void Position_moy(const cv::Mat& Binaire, int* posX, int* posY)
{
    const cv::Moments m = cv::moments(Binaire, /*binaryImage=*/true);
    const double area = m.m00;
    if (area != 0) {
        *posX = static_cast<int>(m.m10 / area);
        *posY = static_cast<int>(m.m01 / area);
    } else {
        *posX = INT_MIN;
        *posY = INT_MIN;
    }
}

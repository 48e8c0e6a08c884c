/*
 * Finds a slider's handle by colour: neighbouring rows with blue pixels form a band, one for each
 * groove, and the handle lies just right of the blue in the band's middle row.
 */
#include "tests/support/qt_slider.h"

namespace support {

cv::Point slider_handle(const cv::Mat& shot, int index)
{
    auto blue_end = [&](int y) {
        int end = -1;
        for (int x = 0; x < shot.cols; ++x) {
            const cv::Vec3b p = shot.at<cv::Vec3b>(y, x);
            if (p[0] > 200 && p[2] < 190) end = x;
        }
        return end;
    };
    int band = -1, first = -1;
    // Goes one row past the image to close a band that touches the bottom.
    for (int y = 0; y <= shot.rows; ++y) {
        const bool in = y < shot.rows && blue_end(y) >= 0;
        if (in && first < 0) first = y;
        if (!in && first >= 0) {
            if (++band == index) {
                const int mid = (first + y - 1) / 2;
                return {blue_end(mid) + 8, mid};
            }
            first = -1;
        }
    }
    return {-1, -1};
}

}  // namespace support

// A camera frame straight into the display library's image, without a file.
#include "Code/vision/frame_convert.h"

#include <vector>

int image_CV2SFML(const cv::Mat& imcv, sf::Image& imFlux)
{
    // imcv is 8-bit B, G, R. Each row is read from its own start, so padded
    // rows and views into a wider image convert without skew.
    const int width = imcv.cols, height = imcv.rows;
    std::vector<sf::Uint8> rgba(static_cast<std::size_t>(width) * height * 4);
    sf::Uint8* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const uchar* bgr = imcv.ptr<uchar>(y);
        for (int x = 0; x < width; ++x, bgr += 3, out += 4) {
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out[3] = 255;  // opaque, so the frame shows wherever it is drawn
        }
    }
    // Replaces whatever the image held, size included.
    if (width > 0 && height > 0)
        imFlux.create(width, height, rgba.data());
    else
        imFlux = sf::Image();
    return 0;
}

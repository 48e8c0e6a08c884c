// Frames into the display library's images.
#pragma once

#include <SFML/Graphics/Image.hpp>
#include <opencv2/core.hpp>

// An 8-bit B, G, R frame into imFlux, opaque, at the frame's size; always 0.
int image_CV2SFML(const cv::Mat& imcv, sf::Image& imFlux);

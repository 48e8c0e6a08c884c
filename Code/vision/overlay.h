// The tracking overlay.
#pragma once

#include <opencv2/core.hpp>

// Green centre ring, then a blue cross on the target or a red one centred.
void Affichage_Tracking(cv::Mat& frame, int posX, int posY, int width, int height);

#include "DevTools/Webcam/sensor_noise.h"

#include <algorithm>
#include <cmath>

namespace webcam {

void SensorNoise::add(cv::Mat& light, double gain)
{
    normal_.create(light.size(), CV_32FC3);
    random_.fill(normal_, cv::RNG::NORMAL, 0, 1);
    // The gain amplifies the sensor's own signal and noise: on the output's
    // levels the shot variance is gain × kShot × level, the read variance gain² × kRead.
    const float shot = static_cast<float>(gain * kShot),
                read = static_cast<float>(gain * gain * kRead);
    for (int y = 0; y < light.rows; ++y) {
        float* level = light.ptr<float>(y);
        const float* draw = normal_.ptr<float>(y);
        for (int i = 0; i < light.cols * 3; ++i)
            level[i] += draw[i] * std::sqrt(shot * std::max(level[i], 0.0f) + read);
    }
}

}  // namespace webcam

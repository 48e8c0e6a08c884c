// The yellow disc the tracker is to follow, in scene pixels.
#pragma once

#include <string>

#include <opencv2/core.hpp>

class Target {
public:
    enum class Motion { still, path };

    // Inside the tracker's yellow band, also once smoothed: hue 26, S and V 255.
    static const cv::Scalar kColour;
    static const int kRadius = 25;
    // Fastest speed along the path, in scene pixels a second. The controller
    // turns at most about 4.4 degrees (some 43 pixels at the centre) a
    // second, and lags about 7 pixels for every pixel a second of target
    // speed, so this keeps the target well inside the frame while tracked.
    static constexpr double kPathSpeed = 18.0;

    // scene_size: the scene the target moves on (its centre is the rest
    // view's centre).
    Target(Motion motion, cv::Size scene_size);

    // Centre of the disc at time t (seconds from the start of the run).
    cv::Point2d position(double t) const;
    // Draws the disc at time t into the scene.
    void draw(cv::Mat& scene, double t) const;

private:
    Motion motion_;
    cv::Point2d centre_;
};

// "still" or "path"; false for any other word.
bool parse_motion(const std::string& word, Target::Motion& motion);

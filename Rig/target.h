// The yellow disc the tracker is to follow, in scene pixels.
#pragma once

#include <string>

#include <opencv2/core.hpp>

class Target {
public:
    // still: it stands; path: a figure of eight the tracker keeps in its
    // ring; fast: a wider, faster one that outruns the tracker.
    enum class Motion { still, path, fast };

    // Inside the tracker's yellow band, also once smoothed: hue 26, S and V 255.
    static const cv::Scalar kColour;
    static const int kRadius = 25;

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

// "still", "path" or "fast"; false for any other word.
bool parse_motion(const std::string& word, Target::Motion& motion);

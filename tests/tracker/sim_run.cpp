/*
 * Writes the same frame count times as numbered PNG files in the run folder and returns the
 * printf-style pattern that names them.
 */
#include "sim_run.h"

#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

std::string write_sequence(const support::RunDir& dir, const cv::Mat& frame, int count)
{
    std::filesystem::create_directory(dir.file("frames"));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%03d.png", i);
        cv::imwrite(dir.file(name), frame);
    }
    return dir.file("frames/%03d.png");
}

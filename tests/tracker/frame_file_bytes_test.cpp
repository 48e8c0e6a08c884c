// The frame file holds what the library's own JPEG writer, with its default
// parameters, makes of the frame: the same bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Code/frame_file/frame_file.h"
#include "Rig/scene.h"

namespace {

std::vector<uchar> bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FrameFileBytes, AreTheLibrarysDefaultJpeg)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("frame-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "temp.jpg").string();

    const cv::Mat photo =
        cv::imread(ORVISTO_PHOTO_DIR "/Picture_1A_by_freespace.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    const cv::Mat scene = make_scene();
    cv::Mat photo_640;
    cv::resize(photo, photo_640, cv::Size(640, 480), 0, 0, cv::INTER_AREA);
    const cv::Mat frames[] = {
        photo_640,
        scene(cv::Rect(0, 0, 1280, 720)),  // a view: rows apart in memory
        scene(cv::Rect(3, 5, 641, 481)).clone(),
        photo(cv::Rect(0, 0, 1, 1)).clone(),
        cv::Mat(15, 17, CV_8UC3, cv::Scalar(0, 255, 255)),
        cv::Mat(480, 640, CV_8UC1, cv::Scalar(77)),  // not colour: the library writes it
    };
    FrameFile file(path);
    for (const cv::Mat& frame : frames) {
        std::vector<uchar> want;
        ASSERT_TRUE(cv::imencode(".jpg", frame, want));
        ASSERT_TRUE(file.write(frame)) << frame.size();
        EXPECT_EQ(bytes_of(path), want) << frame.size() << " type " << frame.type();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

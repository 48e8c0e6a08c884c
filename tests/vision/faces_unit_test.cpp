// Loading the cascade from the working folder, and the mean colour of a face.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/core/utils/logger.hpp>

#include "Code/vision/faces.h"
#include "tests/support/run_dir.h"

namespace {

struct Load {
    const char* name;
    enum { none, stock, not_a_cascade } file;
    bool loaded;
    const char* err;  // the whole of standard error
};
void PrintTo(const Load& c, std::ostream* os) { *os << c.name; }

class InitCascade : public testing::TestWithParam<Load> {
protected:
    void SetUp() override
    {
        here = std::filesystem::current_path();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { std::filesystem::current_path(here); }
    support::RunDir dir{false};
    std::filesystem::path here;
};

TEST_P(InitCascade, LoadsFromTheWorkingFolderOrSaysWhy)
{
    const Load& c = GetParam();
    const std::string file = dir.file("haarcascade_frontalface_alt.xml");
    if (c.file == Load::stock)
        std::filesystem::copy(support::build_path("haarcascade_frontalface_alt.xml"), file);
    if (c.file == Load::not_a_cascade)
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<opencv_storage>\n</opencv_storage>\n";

    namespace logging = cv::utils::logging;
    const logging::LogLevel level = logging::setLogLevel(logging::LOG_LEVEL_INFO);
    testing::internal::CaptureStderr();
    const std::unique_ptr<cv::CascadeClassifier> cascade = init_cascade();
    const std::string err = testing::internal::GetCapturedStderr();
    // The library's own log is back as it was.
    EXPECT_EQ(logging::setLogLevel(level), logging::LOG_LEVEL_INFO);

    EXPECT_EQ(cascade != nullptr, c.loaded);
    if (cascade) {
        EXPECT_FALSE(cascade->empty());
    }
    EXPECT_EQ(err.substr(0, std::string(c.err).size()), c.err);
    if (c.file != Load::not_a_cascade) {
        EXPECT_EQ(err, c.err);
    }
    if (!c.loaded) {
        // Our two lines and nothing of the library's.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, InitCascade,
    testing::Values(Load{"stock", Load::stock, true, ""},
                    Load{
                        "missing", Load::none, false,
                        "ERROR: Could not load classifier cascade\n : No such file or directory\n"},
                    // perror's text is whatever the last error was.
                    Load{"not_a_cascade", Load::not_a_cascade, false,
                         "ERROR: Could not load classifier cascade\n : "}),
    [](const auto& info) { return std::string(info.param.name); });

struct Colour {
    const char* name;
    face record;
    int BGR[3];
};
void PrintTo(const Colour& c, std::ostream* os) { *os << c.name; }

class GetColor : public testing::TestWithParam<Colour> {};

TEST_P(GetColor, MeansTheSquareInsideTheImage)
{
    const Colour& c = GetParam();
    // The image is a 200 x 200 view into a white canvas: what lies outside
    // the view must never count.
    cv::Mat canvas(400, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::Mat image = canvas(cv::Rect(100, 100, 200, 200));
    image.setTo(cv::Scalar(10, 20, 30));
    image(cv::Rect(150, 0, 50, 200)).setTo(cv::Scalar(110, 120, 130));  // x 150 and on
    const cv::Mat before = canvas.clone();

    int BGR[3] = {-1, -1, -1};
    get_color(image, &c.record, BGR);

    EXPECT_EQ(BGR[0], c.BGR[0]);
    EXPECT_EQ(BGR[1], c.BGR[1]);
    EXPECT_EQ(BGR[2], c.BGR[2]);
    // The caller's image is as it was: same view, same pixels.
    cv::Size whole;
    cv::Point offset;
    image.locateROI(whole, offset);
    EXPECT_EQ(image.size(), cv::Size(200, 200));
    EXPECT_EQ(offset, cv::Point(100, 100));
    EXPECT_EQ(cv::norm(canvas, before, cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, GetColor,
    testing::Values(Colour{"uniform_square", {{60, 60}, 80}, {10, 20, 30}},
                    Colour{"odd_side", {{60, 60}, 81}, {10, 20, 30}},
                    // x 130 to 169: half of each colour.
                    Colour{"two_colours", {{150, 100}, 40}, {60, 70, 80}},
                    // x 100 to 179: 5/8 of the first colour, 47.5 truncated.
                    Colour{"truncated_mean", {{140, 100}, 80}, {47, 57, 67}},
                    Colour{"no_face", {{60, 60}, 0}, {0, 0, 0}},
                    Colour{"negative_width", {{60, 60}, -40}, {0, 0, 0}},
                    Colour{"over_the_corner", {{0, 0}, 80}, {10, 20, 30}},
                    Colour{"over_the_right_edge", {{195, 100}, 20}, {110, 120, 130}},
                    // The whole image: 3/4 of the first colour.
                    Colour{"over_every_edge", {{100, 100}, 1000}, {35, 45, 55}},
                    Colour{"outside", {{300, 300}, 80}, {0, 0, 0}},
                    Colour{"stale_point", {{INT_MIN, INT_MAX}, 80}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

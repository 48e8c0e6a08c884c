// The viewer loads images as the file stores them: channels, alpha, depth.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "Viewer/load_image.h"
#include "tests/support/run_dir.h"

namespace {

// Each case pairs a file name with an OpenCV matrix type. The name's extension picks the encoder
// and its stem becomes the test's name, while the type drives the pixels that are generated,
// written, loaded back and compared.
struct Stored {
    const char* name;
    int type;
};
void PrintTo(const Stored& c, std::ostream* os) { *os << c.name; }

class LoadsAsStored : public ::testing::TestWithParam<Stored> {};

// Four regions with distinct values in every channel, alpha included.
cv::Mat regions(int type)
{
    cv::Mat image(6, 8, type);
    const double top = CV_MAT_DEPTH(type) == CV_16U ? 65535 : 255;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < image.channels(); ++c) {
                // Quadrant number 0 to 3: the lower half adds 2, the right half adds 1.
                const int region = (y >= 3) * 2 + (x >= 4);
                // The step runs from 1 to 16, so no channel is zero or full scale. Region 3,
                // channel 3 gives 16, stored as 240 in 8 bits or 61680 in 16.
                const double value = top * ((region * 4 + c + 1) % 17) / 17.0;
                if (CV_MAT_DEPTH(type) == CV_16U)
                    image.ptr<ushort>(y)[x * image.channels() + c] = static_cast<ushort>(value);
                else
                    image.ptr<uchar>(y)[x * image.channels() + c] = static_cast<uchar>(value);
            }
    return image;
}

TEST_P(LoadsAsStored, KeepsChannelsDepthAndValues)
{
    support::RunDir dir(false);
    const std::string path = dir.file(GetParam().name);
    const cv::Mat stored = regions(GetParam().type);
    ASSERT_TRUE(cv::imwrite(path, stored));

    const cv::Mat loaded = load_image(path.c_str());
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.type(), stored.type());
    // Fatal, because the norm below needs matrices of equal size.
    ASSERT_EQ(loaded.size(), stored.size());
    // PNG is lossless, so even the largest channel difference must be zero.
    EXPECT_EQ(cv::norm(loaded, stored, cv::NORM_INF), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Png, LoadsAsStored,
    ::testing::Values(Stored{"colour.png", CV_8UC3}, Stored{"alpha.png", CV_8UC4},
                      Stored{"deep.png", CV_16UC3}, Stored{"deep-alpha.png", CV_16UC4},
                      Stored{"grey.png", CV_8UC1}, Stored{"deep-grey.png", CV_16UC1}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest names allow no dots or dashes: "deep-alpha.png" becomes "deep_alpha".
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

TEST(LoadImage, NothingForWhatIsNotAnImage)
{
    support::RunDir dir(false);
    // Opening the stream creates the file, leaving it at zero bytes.
    std::ofstream(dir.file("empty.png")).flush();
    std::ofstream(dir.file("notes.png")) << "not an image at all\n";
    for (const std::string& path :
         {dir.file("missing.png"), dir.file("empty.png"), dir.file("notes.png"), dir.path()})
        EXPECT_TRUE(load_image(path.c_str()).empty()) << path;
}

}  // namespace

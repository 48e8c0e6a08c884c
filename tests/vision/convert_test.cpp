// Camera frames straight into sf::Image: colours, row strides, sizes.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Code/vision/frame_convert.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// With the sanitizer on, any read of a poisoned byte aborts the run, so a conversion that strays
// past a row's pixels fails even when its output looks right.
#define POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define POISON(at, size) ((void)(at), (void)(size))
#define UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace {

// A pattern no two nearby pixels share, so a skewed row shows.
cv::Vec3b pattern(int x, int y)
{
    // Each channel wraps modulo 256: at (640, 0) blue is 4480, kept as 128. One step right adds 7,
    // 1 and 3 to the channels, one step down 1, 13 and 5.
    return cv::Vec3b(static_cast<uchar>(x * 7 + y), static_cast<uchar>(x + y * 13),
                     static_cast<uchar>(x * 3 + y * 5 + 1));
}

// The size is asserted first because the loop asks the image for every pixel of the frame; on a
// mismatch the helper returns before reading any.
void expect_converted(const cv::Mat& frame, const sf::Image& image)
{
    ASSERT_EQ(image.getSize(), sf::Vector2u(frame.cols, frame.rows));
    int wrong = 0;
    for (int y = 0; y < frame.rows; ++y) {
        for (int x = 0; x < frame.cols; ++x) {
            const cv::Vec3b bgr = frame.at<cv::Vec3b>(y, x);
            const sf::Color got = image.getPixel(x, y);
            // The channels swap ends, BGR to RGB. `wrong` grows only on a mismatch, so it counts
            // them all while only the first five are printed.
            if (got != sf::Color(bgr[2], bgr[1], bgr[0], 255) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(got.r) << " "
                              << int(got.g) << " " << int(got.b) << " " << int(got.a);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ImageCV2SFML, TwoPixelFrameIsOpaqueRgb)
{
    uchar bytes[] = {10, 20, 30, 40, 50, 60};
    const cv::Mat frame(1, 2, CV_8UC3, bytes);
    sf::Image image;
    EXPECT_EQ(image_CV2SFML(frame, image), 0);
    ASSERT_EQ(image.getSize(), sf::Vector2u(2, 1));
    EXPECT_EQ(image.getPixel(0, 0), sf::Color(30, 20, 10, 255));
    EXPECT_EQ(image.getPixel(1, 0), sf::Color(60, 50, 40, 255));
}

struct Frame {
    const char* name;
    cv::Size size;
    std::size_t stride;   // bytes per row; 0: a view into a wider image
    sf::Vector2u before;  // what the target held
};
void PrintTo(const Frame& c, std::ostream* os) { *os << c.name; }

class ImageCV2SFMLStride : public testing::TestWithParam<Frame> {};

TEST_P(ImageCV2SFMLStride, ReadsEachRowFromItsOwnStart)
{
    const Frame& c = GetParam();
    std::vector<uchar> buffer;
    cv::Mat wide, frame;
    if (c.stride) {
        // The padding starts as 0xEE, so a build without the sanitizer can still catch padding
        // taken for pixels.
        buffer.assign(c.stride * c.size.height, 0xEE);
        frame = cv::Mat(c.size, CV_8UC3, buffer.data(), c.stride);
    } else {
        wide = cv::Mat(c.size.height + 4, c.size.width + 9, CV_8UC3, cv::Scalar(0xEE, 0xEE, 0xEE));
        // The view shares the wide image's memory and its row step: for 641 columns a row starts
        // every 650 * 3 = 1950 bytes, though only 1923 belong to it.
        frame = wide(cv::Rect({5, 2}, c.size));
    }
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) frame.at<cv::Vec3b>(y, x) = pattern(x, y);

    sf::Image image;
    if (c.before.x) image.create(c.before.x, c.before.y, sf::Color::Green);
    // Padding at the end of each row is never to be read.
    const std::size_t row = 3 * static_cast<std::size_t>(c.size.width);
    // A 641-wide row holds 1923 bytes, so a stride of 1924 leaves one to fence off. Stride 0, the
    // view, never gets here.
    if (c.stride > row)
        for (int y = 0; y < c.size.height; ++y) POISON(frame.ptr(y) + row, c.stride - row);
    const int result = image_CV2SFML(frame, image);
    // The fence comes down before the buffer is freed, or the allocator could hand out memory
    // still marked unreadable.
    if (c.stride > row)
        for (int y = 0; y < c.size.height; ++y) UNPOISON(frame.ptr(y) + row, c.stride - row);

    EXPECT_EQ(result, 0);
    expect_converted(frame, image);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ImageCV2SFMLStride,
    testing::Values(Frame{"padded_641_wide", {641, 480}, 1924, {}},
                    Frame{"padded_onto_a_larger_image", {641, 3}, 1924, {1000, 800}},
                    // Rows that start on 8 bytes, so the sanitizer can fence off all the padding.
                    Frame{"padded_to_whole_words", {641, 10}, 1952, {}},
                    Frame{"onto_a_smaller_image", {64, 48}, 64 * 3, {2, 2}},
                    Frame{"view_into_a_wider_image", {641, 20}, 0, {}},
                    Frame{"one_column", {1, 5}, 8, {3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The image starts at 4 x 4, so a conversion that returned early without touching it would be
// caught.
TEST(ImageCV2SFML, EmptyFrameEmptiesTheImage)
{
    sf::Image image;
    image.create(4, 4, sf::Color::Red);
    EXPECT_EQ(image_CV2SFML(cv::Mat(), image), 0);
    EXPECT_EQ(image.getSize(), sf::Vector2u(0, 0));
}

}  // namespace

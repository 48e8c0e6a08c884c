// The frame file's JPEG made in bands on the library's threads: the bytes of
// the library's own writer however many bands the threads make, and the
// pixels of decoding those bytes with plain upsampling.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "Code/frame_file/jpeg_scan.h"
#include "Code/frame_file/striped_jpeg.h"

namespace {

struct Case {
    const char* name;
    cv::Size size;
    int threads;  // 0: all the machine has
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The library's thread count for a scope.
class Threads {
public:
    explicit Threads(int n) : before_(cv::getNumThreads())
    {
        cv::setNumThreads(n ? n : cv::getNumberOfCPUs());
    }
    ~Threads() { cv::setNumThreads(before_); }

private:
    int before_;
};

// A photograph, noise (long codes, many 0xFF bytes, DC far apart from band
// to band) and one flat colour (every AC zero, every DC difference but the
// first zero).
std::vector<cv::Mat> contents(cv::Size size)
{
    const cv::Mat photo =
        cv::imread(ORVISTO_PHOTO_DIR "/Picture_1A_by_freespace.jpg", cv::IMREAD_COLOR);
    cv::Mat scaled, noise(size, CV_8UC3);
    cv::resize(photo, scaled, size, 0, 0, cv::INTER_AREA);
    cv::RNG rng(size.area());
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    return {scaled, noise, cv::Mat(size, CV_8UC3, cv::Scalar(40, 200, 250))};
}

std::vector<uchar> plain_decode(const std::vector<uchar>& jpeg, cv::Size size)
{
    tjhandle decoder = tjInitDecompress();
    std::vector<uchar> rgba(static_cast<std::size_t>(size.area()) * 4);
    const int failed = tjDecompress2(decoder, jpeg.data(), jpeg.size(), rgba.data(), size.width, 0,
                                     size.height, TJPF_RGBA, TJFLAG_FASTUPSAMPLE);
    // Damaged data may decode with a warning (corrupt data), pixels and all.
    EXPECT_TRUE(failed == 0 || tjGetErrorCode(decoder) == TJERR_WARNING) << tjGetErrorStr2(decoder);
    tjDestroy(decoder);
    return rgba;
}

std::vector<uchar> picture_of(StripedJpeg& jpeg, const std::vector<uchar>& bytes,
                              const std::vector<uchar>& encoded, std::size_t encoded_size,
                              cv::Size size)
{
    int width = 0, height = 0;
    const uchar* rgba =
        jpeg.picture(bytes.data(), bytes.size(), encoded.data(), encoded_size, width, height);
    EXPECT_TRUE(rgba);
    EXPECT_EQ(cv::Size(width, height), size);
    if (!rgba || cv::Size(width, height) != size) return {};
    return {rgba, rgba + static_cast<std::size_t>(size.area()) * 4};
}

class StripedJpegBytes : public testing::TestWithParam<Case> {};

TEST_P(StripedJpegBytes, GivesTheLibrarysBytesAndTheirPixels)
{
    const Case& c = GetParam();
    const Threads threads(c.threads);
    StripedJpeg jpeg;
    std::vector<uchar> out;
    for (const cv::Mat& frame : contents(c.size)) {
        std::vector<uchar> want;
        ASSERT_TRUE(cv::imencode(".jpg", frame, want));
        std::size_t size = 0;
        ASSERT_TRUE(jpeg.encode(frame, out, size));
        const std::vector<uchar> got(out.begin(), out.begin() + static_cast<long>(size));
        EXPECT_EQ(got, want);
        EXPECT_EQ(picture_of(jpeg, got, out, size, c.size), plain_decode(want, c.size));
    }
}

INSTANTIATE_TEST_SUITE_P(StripedJpeg, StripedJpegBytes,
                         testing::Values(Case{"FullHdAllThreads", {1920, 1080}, 0},
                                         Case{"FullHdThreeThreads", {1920, 1080}, 3},
                                         Case{"VgaOneThread", {640, 480}, 1},
                                         Case{"VgaTwoThreads", {640, 480}, 2},
                                         Case{"PartMcusAllThreads", {641, 481}, 0},
                                         Case{"PartMcusSevenThreads", {641, 481}, 7},
                                         Case{"TwoMcuRowsAllThreads", {16, 32}, 0},
                                         Case{"SmallOddAllThreads", {33, 47}, 0},
                                         Case{"OnePixel", {1, 1}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes other than the last encode's, such as a file that another writer
// replaced or that was damaged, give their own pixels.
TEST(StripedJpeg, OtherBytesThanTheLastEncodesAreDecodedThemselves)
{
    const Threads threads(0);
    const cv::Size size(640, 480);
    const std::vector<cv::Mat> frames = contents(size);
    StripedJpeg jpeg;
    std::vector<uchar> out;
    std::size_t encoded = 0;
    ASSERT_TRUE(jpeg.encode(frames[0], out, encoded));

    std::vector<uchar> other;
    ASSERT_TRUE(cv::imencode(".jpg", frames[2], other));
    EXPECT_EQ(picture_of(jpeg, other, out, encoded, size), plain_decode(other, size));

    ASSERT_TRUE(jpeg.encode(frames[0], out, encoded));
    std::vector<uchar> damaged(out.begin(), out.begin() + static_cast<long>(encoded));
    damaged[encoded / 2] ^= 0x10;  // same size, one bit in the data
    EXPECT_EQ(picture_of(jpeg, damaged, out, encoded, size), plain_decode(damaged, size));
}

// The joining on its own, so that a join that gave up (and left the whole
// frame to one encode) would show: bands cut at MCU rows, joined.
TEST(JoinScans, TheBandsPicturesJoinedAreTheWholeFramesPicture)
{
    struct Cut {
        cv::Size size;
        std::vector<int> starts;  // of the bands after the first, in rows
    };
    const Cut cuts[] = {{{640, 480}, {240}},
                        {{641, 481}, {16, 32, 464}},
                        {{1920, 1080}, {32, 64, 512, 1072}},
                        {{8, 40}, {16, 32}}};
    tjhandle encoder = tjInitCompress();
    for (const Cut& cut : cuts) {
        for (const cv::Mat& frame : contents(cut.size)) {
            std::vector<int> starts = cut.starts;
            starts.insert(starts.begin(), 0);
            starts.push_back(frame.rows);
            std::vector<std::vector<uchar>> jpegs;
            std::vector<JpegScan> scans(starts.size() - 1);
            for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
                const int rows = starts[i + 1] - starts[i];
                unsigned char* out = nullptr;
                unsigned long size = 0;
                ASSERT_EQ(tjCompress2(encoder, frame.ptr(starts[i]), frame.cols,
                                      static_cast<int>(frame.step), rows, TJPF_BGR, &out, &size,
                                      TJSAMP_420, 95, TJFLAG_ACCURATEDCT),
                          0);
                jpegs.emplace_back(out, out + size);
                tjFree(out);
                ASSERT_TRUE(read_scan(jpegs.back().data(), jpegs.back().size(), scans[i]))
                    << cut.size << " band " << i;
            }
            std::vector<uchar> joined, want;
            std::size_t size = 0;
            ASSERT_TRUE(join_scans(scans, frame.rows, joined, size)) << cut.size;
            joined.resize(size);
            ASSERT_TRUE(cv::imencode(".jpg", frame, want));
            EXPECT_EQ(joined, want) << cut.size;
        }
    }
    tjDestroy(encoder);
}

}  // namespace

// The image viewer `main` as its user meets it: messages, window, key press.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

const char* const kTitle = "Hello, OpenCV!";

// ---- Failures: a message on standard error, status 1, no window. ----------

struct Refused {
    const char* name;
    // Builds the case in the run folder; returns the arguments after argv[0].
    std::vector<std::string> (*prepare)(const support::RunDir& dir);
    bool usage;  // else the open-failure message for the first argument
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> nothing(const support::RunDir&) { return {}; }
std::vector<std::string> missing(const support::RunDir& dir) { return {dir.file("gone.png")}; }
std::vector<std::string> empty_file(const support::RunDir& dir)
{
    std::ofstream(dir.file("empty.png")).flush();
    return {dir.file("empty.png")};
}
std::vector<std::string> text_file(const support::RunDir& dir)
{
    std::ofstream(dir.file("readme.png")) << "this is plain text, not a picture\n";
    return {dir.file("readme.png")};
}
std::vector<std::string> truncated_png(const support::RunDir& dir)
{
    std::vector<uchar> png;
    cv::imencode(".png", cv::Mat(64, 64, CV_8UC3, cv::Scalar(10, 200, 30)), png);
    std::ofstream(dir.file("cut.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size() / 2));
    return {dir.file("cut.png")};
}
std::vector<std::string> folder(const support::RunDir& dir)
{
    std::filesystem::create_directory(dir.file("pictures.png"));
    return {dir.file("pictures.png")};
}
// A FIFO with no writer: opening it would wait forever.
std::vector<std::string> fifo(const support::RunDir& dir)
{
    mkfifo(dir.file("pipe.png").c_str(), 0600);
    return {dir.file("pipe.png")};
}

// ---- Headers that claim more pixels than the decoders accept (2^30). -------

std::uint32_t crc32(const unsigned char* bytes, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_be(std::vector<uchar>& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uchar>(v >> (8 * (bytes - 1 - i)));
}
void put_le(std::vector<uchar>& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uchar>(v >> (8 * i));
}

// IHDR follows the signature; its CRC covers the type and the data.
void huge_png(std::vector<uchar>& b)
{
    put_be(b, 16, 100000, 4);
    put_be(b, 20, 100000, 4);
    put_be(b, 29, crc32(b.data() + 12, 17), 4);
}
// The frame header (SOF0) holds height then width, 16 bits each.
void huge_jpeg(std::vector<uchar>& b)
{
    for (std::size_t at = 2; at + 9 < b.size(); ++at)
        if (b[at] == 0xff && b[at + 1] == 0xc0) {
            put_be(b, at + 5, 60000, 2);
            put_be(b, at + 7, 60000, 2);
            return;
        }
}
void huge_bmp(std::vector<uchar>& b)
{
    put_le(b, 18, 100000, 4);
    put_le(b, 22, 100000, 4);
}
// Width and length are tags 256 and 257 of the first directory.
void huge_tiff(std::vector<uchar>& b)
{
    const auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
        return v;
    };
    const std::size_t ifd = le(4, 4);
    for (std::uint32_t i = 0, n = le(ifd, 2); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const std::uint32_t tag = le(entry, 2), type = le(entry + 2, 2);
        if (tag == 256 || tag == 257)
            put_le(b, entry + 8, type == 3 ? 65535 : 100000, type == 3 ? 2 : 4);
    }
}
std::vector<std::string> huge_ppm(const support::RunDir& dir)
{
    std::ofstream(dir.file("h.ppm")) << "P6\n100000 100000\n255\n";
    return {dir.file("h.ppm")};
}

// A small real image of that format whose header then claims a huge size.
template <const char* Ext, void (*Enlarge)(std::vector<uchar>&)>
std::vector<std::string> huge(const support::RunDir& dir)
{
    std::vector<uchar> bytes;
    cv::imencode(Ext, cv::Mat(8, 8, CV_8UC3, cv::Scalar(10, 200, 30)), bytes);
    Enlarge(bytes);
    const std::string path = dir.file(std::string("h") + Ext);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return {path};
}
constexpr char kPng[] = ".png", kJpeg[] = ".jpg", kBmp[] = ".bmp", kTiff[] = ".tif";

// A relative path is passed to the loader as given, and reported as given.
std::vector<std::string> relative_missing(const support::RunDir&) { return {"nowhere/x.png"}; }

class RefusedRun : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRun, ReportsOnStandardErrorAndExitsWithoutWindow)
{
    support::XvfbDisplay display;
    support::RunDir dir(false);
    const std::vector<std::string> args = GetParam().prepare(dir);
    std::vector<std::string> argv{support::build_path("main")};
    argv.insert(argv.end(), args.begin(), args.end());

    // A window would block in the key wait; ending on its own means none came.
    const support::ProcessResult r = support::run(argv, display.options(dir.path()), 30);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().usage ? "usage: " + argv[0] + " IMAGE\n"
                                      : "couldn't open image file: " + args[0] + "\n");
}

INSTANTIATE_TEST_SUITE_P(Viewer, RefusedRun,
                         ::testing::Values(Refused{"NoArgument", nothing, true},
                                           Refused{"MissingFile", missing, false},
                                           Refused{"RelativeMissingFile", relative_missing, false},
                                           Refused{"EmptyFile", empty_file, false},
                                           Refused{"TextFile", text_file, false},
                                           Refused{"TruncatedPng", truncated_png, false},
                                           Refused{"Folder", folder, false},
                                           Refused{"Fifo", fifo, false},
                                           Refused{"HugePng", huge<kPng, huge_png>, false},
                                           Refused{"HugeJpeg", huge<kJpeg, huge_jpeg>, false},
                                           Refused{"HugeBmp", huge<kBmp, huge_bmp>, false},
                                           Refused{"HugeTiff", huge<kTiff, huge_tiff>, false},
                                           Refused{"HugePpm", huge_ppm, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage line names the program as it was invoked, not a fixed name.
TEST(Viewer, UsageNamesTheInvokedProgram)
{
    support::XvfbDisplay display;
    support::RunDir dir(false);
    std::filesystem::create_symlink(support::build_path("main"), dir.file("peek"));
    const support::ProcessResult r = support::run({"./peek"}, display.options(dir.path()), 30);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: ./peek IMAGE\n");
}

// ---- Shown: the image's own pixels in "Hello, OpenCV!" until a key. --------

// 8-bit BGR pixels with four distinct regions and a ramp, so that the image
// can only be found where it is drawn, at its own size. (Not smaller: the
// window's tool bar sets a minimum size, and Qt scales a smaller image up.)
cv::Mat picture(cv::Scalar a, cv::Scalar b, cv::Scalar c, cv::Scalar d)
{
    const int w = 240, h = 160;
    cv::Mat image(h, w, CV_8UC3);
    image(cv::Rect(0, 0, w / 2, h / 2)).setTo(a);
    image(cv::Rect(w / 2, 0, w / 2, h / 2)).setTo(b);
    image(cv::Rect(0, h / 2, w / 2, h / 2)).setTo(c);
    image(cv::Rect(w / 2, h / 2, w / 2, h / 2)).setTo(d);
    for (int x = 0; x < w; ++x) image.at<cv::Vec3b>(h - 1, x) = cv::Vec3b(x, 0, 255 - x);
    return image;
}

const cv::Mat kFirst = picture({0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255});
const cv::Mat kSecond = picture({255, 0, 255}, {40, 40, 40}, {200, 200, 200}, {255, 255, 0});

// Whether `image` appears somewhere in `shot` pixel for pixel, within 1 for
// rounding; the window carries a tool bar and a status bar around it.
bool shows(const cv::Mat& shot, const cv::Mat& image)
{
    for (int y = 0; y + image.rows <= shot.rows; ++y)
        for (int x = 0; x + image.cols <= shot.cols; ++x) {
            const auto corner = [&](int cy, int cx) {
                const cv::Vec3b a = shot.at<cv::Vec3b>(y + cy, x + cx),
                                b = image.at<cv::Vec3b>(cy, cx);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(a[c] - b[c]) > 1) return false;
                return true;
            };
            const int bottom = image.rows - 1, right = image.cols - 1;
            if (!corner(0, 0) || !corner(0, right) || !corner(bottom, 0) || !corner(bottom, right))
                continue;
            if (cv::norm(shot(cv::Rect(x, y, image.cols, image.rows)), image, cv::NORM_INF) <= 1)
                return true;
        }
    return false;
}

struct Shown {
    const char* name;
    // The file's contents for the 8-bit BGR pixels that should appear.
    cv::Mat (*stored)(const cv::Mat& bgr);
};
void PrintTo(const Shown& c, std::ostream* os) { *os << c.name; }

cv::Mat as_colour(const cv::Mat& bgr) { return bgr.clone(); }
// Alpha from opaque to fully transparent: the colour channels still show.
cv::Mat with_alpha(const cv::Mat& bgr)
{
    cv::Mat alpha(bgr.size(), CV_8UC1), bgra;
    for (int y = 0; y < alpha.rows; ++y)
        alpha.row(y).setTo(255 * (alpha.rows - 1 - y) / (alpha.rows - 1));
    cv::merge(std::vector<cv::Mat>{bgr, alpha}, bgra);
    return bgra;
}
// 16 bits per channel (v * 255, so the low bytes are not all zero); the
// window narrows them back to 8 bits, give or take rounding.
cv::Mat sixteen_bit(const cv::Mat& bgr)
{
    cv::Mat deep;
    bgr.convertTo(deep, CV_16UC3, 255);
    return deep;
}

class ShownRun : public ::testing::TestWithParam<Shown> {};

void view_until_key(const std::vector<std::string>& files, const support::RunDir& dir,
                    const cv::Mat& expected, const cv::Mat& not_expected)
{
    support::XvfbDisplay display;
    std::vector<std::string> argv{support::build_path("main")};
    argv.insert(argv.end(), files.begin(), files.end());
    support::Process viewer(argv, display.options(dir.path()));

    const unsigned long window = display.wait_for_window(kTitle);
    ASSERT_NE(window, 0u) << viewer.err();
    cv::Mat shot;
    EXPECT_TRUE(support::eventually(
        [&] {
            shot = display.screenshot(window);
            return !shot.empty() && shows(shot, expected);
        },
        20))
        << "the image's pixels never appeared";
    if (!not_expected.empty()) {
        EXPECT_FALSE(shows(shot, not_expected));
    }
    // It waits for the key, however long that takes.
    EXPECT_FALSE(support::eventually([&] { return !viewer.running(); }, 1.5))
        << "ended before any key";
    EXPECT_EQ(display.windows_named(kTitle).size(), 1u);

    display.key(window, "space");
    const support::ProcessResult r = viewer.wait(20);
    ASSERT_FALSE(r.timed_out) << "still waiting after the key press";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_P(ShownRun, ShowsTheImageUntilAKeyIsPressed)
{
    support::RunDir dir(false);
    const std::string path = dir.file("picture.png");
    ASSERT_TRUE(cv::imwrite(path, GetParam().stored(kFirst)));
    view_until_key({path}, dir, kFirst, {});
}

INSTANTIATE_TEST_SUITE_P(Viewer, ShownRun,
                         ::testing::Values(Shown{"ColourPng", as_colour},
                                           Shown{"AlphaPng", with_alpha},
                                           Shown{"SixteenBitPng", sixteen_bit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Viewer, ShowsOnlyTheFirstOfTwoImages)
{
    support::RunDir dir(false);
    ASSERT_TRUE(cv::imwrite(dir.file("first.png"), kFirst));
    ASSERT_TRUE(cv::imwrite(dir.file("second.png"), kSecond));
    view_until_key({dir.file("first.png"), dir.file("second.png")}, dir, kFirst, kSecond);
}

}  // namespace

// The vision step gives, bit for bit, what the plain library calls give:
// conversion, 15 x 15 smoothing with the edge replicated, inclusive band,
// binary moments, then the ring and cross. Every size, every content, one
// thread and all of them.
#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "Code/vision/hsv_rows.h"
#include "Code/vision/locator.h"
#include "Code/vision/locator_path.h"
#include "Code/vision/overlay.h"
#include "Rig/scene.h"
#include "Rig/target.h"

namespace {

// Low and high alternate, for hue, saturation and value, in the order `traitement` takes them. The
// library's threshold wants the three lows together, hence the indices 0, 2, 4 and 1, 3, 5 in the
// reference.
const int kBand[6] = {20, 30, 100, 255, 100, 255};

// Holds every output of a step, intermediate images included, so a difference can be traced to the
// stage where it first shows.
struct StepResult {
    cv::Mat hsv, mask, annotated;
    int posX = 0, posY = 0;
};

// The step as the library's own calls, one after the other.
StepResult reference_step(const cv::Mat& frame)
{
    StepResult r;
    cv::cvtColor(frame, r.hsv, cv::COLOR_BGR2HSV);
    // The blur works on the HSV image, not on the BGR frame; swapping the two steps would change
    // the result. A sigma of 0 makes the library derive it from the kernel size.
    cv::GaussianBlur(r.hsv, r.hsv, cv::Size(15, 15), 0, 0, cv::BORDER_REPLICATE);
    cv::inRange(r.hsv, cv::Scalar(kBand[0], kBand[2], kBand[4]),
                cv::Scalar(kBand[1], kBand[3], kBand[5]), r.mask);
    // The `true` makes every non-zero pixel weigh 1, so m00 is the pixel count and m10 and m01 are
    // the sums of x and y.
    const cv::Moments m = cv::moments(r.mask, true);
    // The cast truncates: two pixels at x 10 and 11 have the mean 10.5 and give 10. An empty mask
    // would divide by zero, so it gives INT_MIN instead.
    r.posX = m.m00 != 0 ? static_cast<int>(m.m10 / m.m00) : INT_MIN;
    r.posY = m.m00 != 0 ? static_cast<int>(m.m01 / m.m00) : INT_MIN;

    r.annotated = frame.clone();
    const cv::Point centre(frame.cols / 2, frame.rows / 2);
    cv::circle(r.annotated, centre, static_cast<int>(frame.rows * 0.15), {0, 255, 0, 0}, 4,
               cv::LINE_8);
    // INT_MIN passes this test as well, so an empty mask and a centroid in the top left corner
    // both put a red cross in the centre. One coordinate above 4 is enough to make it a target.
    const bool none = r.posX <= 4 && r.posY <= 4;
    const cv::Point at = none ? centre : cv::Point(r.posX, r.posY);
    const cv::Scalar colour = none ? cv::Scalar(0, 0, 255, 0) : cv::Scalar(255, 0, 0, 0);
    cv::line(r.annotated, at - cv::Point(20, 0), at + cv::Point(20, 0), colour, 4, cv::LINE_8);
    cv::line(r.annotated, at - cv::Point(0, 20), at + cv::Point(0, 20), colour, 4, cv::LINE_8);
    return r;
}

// The step as the tracker runs it, into work images made once for the size.
StepResult tracker_step(const cv::Mat& frame)
{
    StepResult r;
    r.hsv.create(frame.size(), CV_8UC3);
    r.mask.create(frame.size(), CV_8UC1);
    traitement(frame, r.hsv, r.mask, kBand[0], kBand[1], kBand[2], kBand[3], kBand[4], kBand[5]);
    Position_moy(r.mask, &r.posX, &r.posY);
    r.annotated = frame.clone();
    Affichage_Tracking(r.annotated, r.posX, r.posY, frame.cols, frame.rows);
    return r;
}

// The values index the table in `name_of`, and `all_cases` counts from 0 to `right`. A new content
// needs a name at the same position and must come before `right` to be run.
enum class Content { photo, scene, all_target, no_target, top, bottom, left, right };

const char* name_of(Content c)
{
    static const char* const names[] = {"photo",          "scene",          "all_target",
                                        "no_target",      "target_on_top",  "target_on_bottom",
                                        "target_on_left", "target_on_right"};
    return names[static_cast<int>(c)];
}

// A part of the simulated scene around its target, or of plain scenery.
cv::Mat scene_view(cv::Size size, bool with_target)
{
    static const cv::Mat scene = make_scene();
    // Both scenes are built once and kept for all cases. The target is drawn on a clone, so the
    // plain scene stays free of it.
    static const cv::Mat scene_with_target = [] {
        cv::Mat s = scene.clone();
        Target(Target::Motion::still, kSceneSize).draw(s, 0);
        return s;
    }();
    const cv::Point target = Target(Target::Motion::still, kSceneSize).position(0);
    // Puts the target a third of the way into the view from the left and from the top. The crop
    // has to lie wholly inside the scene, as OpenCV rejects a rectangle that leaves the image.
    cv::Point corner = target - cv::Point(size.width / 3, size.height / 3);
    if (!with_target) corner = {0, 0};
    // The clone gives the caller pixels of its own: `frame_of` paints on the result, which would
    // otherwise mark the shared scene for every later case.
    return (with_target ? scene_with_target : scene)(cv::Rect(corner, size)).clone();
}

// A JPEG file in BGR, empty when it cannot be read. Decoded by TurboJPEG
// rather than the library's image codecs, whose load at start-up (GDAL and
// its many libraries) would cost each of these cases more than it runs.
cv::Mat read_jpeg(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    const tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colours = 0;
    cv::Mat picture;
    if (tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colours)
        == 0) {
        picture.create(height, width, CV_8UC3);
        if (tjDecompress2(decoder, bytes.data(), bytes.size(), picture.data, width,
                          static_cast<int>(picture.step), height, TJPF_BGR, 0)
            != 0)
            picture.release();
    }
    tjDestroy(decoder);
    return picture;
}

// Real photographs that Debian ships, one per size so all of them get used.
cv::Mat photo(cv::Size size)
{
    static const char* const files[] = {"Picture_1A_by_freespace.jpg",
                                        "Picture_0B_by_freespace.jpg",
                                        "aitzgorri_by_Aitzol_Berasategi.jpg"};
    const std::string file =
        std::string(ORVISTO_PHOTO_DIR "/") + files[(size.width + size.height) % 3];
    const cv::Mat picture = read_jpeg(file);
    if (picture.empty()) ADD_FAILURE() << "cannot read " << file;
    cv::Mat frame;
    cv::resize(picture, frame, size, 0, 0, cv::INTER_AREA);
    return frame;
}

cv::Mat frame_of(Content c, cv::Size size)
{
    if (c == Content::photo) return photo(size);
    if (c == Content::scene) return scene_view(size, true);
    cv::Mat frame = scene_view(size, false);
    // A fifth of the size, but at least one pixel: on a 1 x 1 frame the division gives 0 and the
    // stripe would vanish.
    const int w = std::max(1, size.width / 5), h = std::max(1, size.height / 5);
    // The four stripes touch an edge of the frame, where smoothing depends on the replicated
    // border. `no_target` falls through to an empty rectangle, so nothing is painted.
    const cv::Rect stripe = c == Content::all_target ? cv::Rect({0, 0}, size)
                            : c == Content::top      ? cv::Rect(size.width / 3, 0, w, h)
                            : c == Content::bottom ? cv::Rect(size.width / 3, size.height - h, w, h)
                            : c == Content::left   ? cv::Rect(0, size.height / 3, w, h)
                            : c == Content::right  ? cv::Rect(size.width - w, size.height / 3, w, h)
                                                   : cv::Rect();
    frame(stripe).setTo(Target::kColour);
    return frame;
}

struct Case {
    cv::Size size;
    Content content;
    int threads;   // 0: all of the machine's
    bool by_rows;  // the row pass (skipped without AVX2), or the library's calls
};

// Makes the test's name, such as 7x5_photo_one_thread_rows. GoogleTest wants these unique and made
// of letters, digits and underscores, so every field of the case has to show in it.
std::string name_of(const Case& c)
{
    return std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + "_"
           + name_of(c.content) + (c.threads == 1 ? "_one_thread" : "_all_threads")
           + (c.by_rows ? "_rows" : "_library");
}

void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }

class StepExact : public testing::TestWithParam<Case> {
protected:
    // Thread count and path choice are global to the process. They are put back here rather than
    // at the end of the test, because this also runs after a failed assertion or a skip.
    void TearDown() override
    {
        cv::setNumThreads(-1);
        force_library_path(false);
    }
};

// Computes the reference first, then switches threads and path and compares every output of the
// tracker's step with it. The tolerance is zero throughout: one byte off by one fails.
TEST_P(StepExact, MatchesTheLibraryCalls)
{
    const Case& c = GetParam();
    if (c.by_rows && !row_pass_available())
        GTEST_SKIP() << "no AVX2 on this processor: no row pass";
    const cv::Mat frame = frame_of(c.content, c.size);
    ASSERT_EQ(frame.size(), c.size);
    const StepResult want = reference_step(frame);

    cv::setNumThreads(c.threads == 0 ? cv::getNumberOfCPUs() : c.threads);
    force_library_path(!c.by_rows);
    // Without this check a case meant for the row pass could quietly run the library's calls and
    // compare the library with itself.
    ASSERT_EQ(row_pass_in_use(), c.by_rows);
    // Twice, so buffers kept from the call before change nothing.
    for (int pass = 0; pass < 2; ++pass) {
        const StepResult got = tracker_step(frame);
        EXPECT_EQ(cv::norm(got.hsv, want.hsv, cv::NORM_INF), 0) << "HSV, pass " << pass;
        EXPECT_EQ(cv::norm(got.mask, want.mask, cv::NORM_INF), 0) << "mask, pass " << pass;
        EXPECT_EQ(got.posX, want.posX) << "pass " << pass;
        EXPECT_EQ(got.posY, want.posY) << "pass " << pass;
        EXPECT_EQ(cv::norm(got.annotated, want.annotated, cv::NORM_INF), 0) << "pass " << pass;
    }
}

// Crosses 7 sizes, 8 contents, 2 thread settings and 2 paths into 224 cases. The sizes 1 x 1 and 7
// x 5 are smaller than the 15 x 15 kernel, so there the smoothing window reaches past both sides
// at once.
std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(7, 5), cv::Size(15, 15), cv::Size(16, 9),
                                cv::Size(641, 481), cv::Size(640, 480), cv::Size(1280, 720)})
        for (int content = 0; content <= static_cast<int>(Content::right); ++content)
            for (const int threads : {1, 0})
                for (const bool by_rows : {true, false})
                    cases.push_back({size, static_cast<Content>(content), threads, by_rows});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, StepExact, testing::ValuesIn(all_cases()),
                         [](const auto& info) { return name_of(info.param); });

// Every 8-bit colour converts as the library converts it, on rows of every
// width up to a few vector runs and on one of all 2^24 colours.
TEST(HsvRows, ConvertEveryColourAsTheLibraryDoes)
{
    if (!row_pass_available()) GTEST_SKIP() << "no AVX2 on this processor: no row pass";
    // 4096 x 4096 is exactly 2^24 pixels, one for each colour.
    cv::Mat all(4096, 4096, CV_8UC3);
    for (int y = 0; y < all.rows; ++y)
        for (int x = 0; x < all.cols; ++x) {
            // The pixel's running number is its colour, blue in the low byte. At x 5, y 16 it is
            // 65541, or 0x010005: blue 5, green 0, red 1.
            const int c = y * all.cols + x;
            all.at<cv::Vec3b>(y, x) = cv::Vec3b(c & 0xFF, (c >> 8) & 0xFF, c >> 16);
        }
    // `got` is allocated up front because `bgr_to_hsv` is handed bare row pointers and a width.
    cv::Mat want, got(all.size(), CV_8UC3);
    cv::cvtColor(all, want, cv::COLOR_BGR2HSV);
    for (int y = 0; y < all.rows; ++y)
        bgr_to_hsv(all.ptr<uint8_t>(y), got.ptr<uint8_t>(y), all.cols);
    EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0);

    for (int width = 1; width <= 40; ++width) {
        // Each width starts at another place and so sees other colours; the last, 40, begins at
        // (3880, 2440) and still fits. The clone is a buffer of just that width, with no further
        // pixels of the large image behind it.
        const cv::Mat row = all(cv::Rect(width * 97, width * 61, width, 1)).clone();
        cv::Mat want_row, got_row(row.size(), CV_8UC3);
        cv::cvtColor(row, want_row, cv::COLOR_BGR2HSV);
        bgr_to_hsv(row.ptr<uint8_t>(0), got_row.ptr<uint8_t>(0), width);
        EXPECT_EQ(cv::norm(got_row, want_row, cv::NORM_INF), 0) << "width " << width;
    }
}

// Bands at and past the ends of the scale, and inverted ones, select what
// the library's threshold selects.
TEST(StepExactBands, SelectWhatTheLibrarySelects)
{
    struct BandCase {
        int low[3], high[3];
    };
    // Bounds are given per channel as hue, saturation, value. The second band reaches past the
    // scale on both sides and takes everything. The third has its hue bounds inverted, and the
    // next two lie wholly above 255 or below 0, so these three select nothing. The sixth accepts
    // one single colour.
    const BandCase bands[] = {
        {{0, 0, 0}, {255, 255, 255}},     {{-5, -1, -300}, {300, 256, 999}},
        {{30, 100, 100}, {20, 255, 255}}, {{256, 0, 0}, {300, 255, 255}},
        {{-9, 0, 0}, {-1, 255, 255}},     {{25, 128, 200}, {25, 128, 200}},
        {{0, 255, 0}, {179, 255, 255}},   {{90, 0, 255}, {179, 40, 255}},
    };
    const cv::Mat frame = photo(cv::Size(641, 481));
    for (const bool by_rows : {false, true}) {
        if (by_rows && !row_pass_available())
            GTEST_SKIP() << "no AVX2 on this processor: no row pass";
        force_library_path(!by_rows);
        for (const BandCase& b : bands) {
            cv::Mat hsv, want, got;
            cv::cvtColor(frame, hsv, cv::COLOR_BGR2HSV);
            cv::GaussianBlur(hsv, hsv, cv::Size(15, 15), 0, 0, cv::BORDER_REPLICATE);
            cv::inRange(hsv, cv::Scalar(b.low[0], b.low[1], b.low[2]),
                        cv::Scalar(b.high[0], b.high[1], b.high[2]), want);
            // `want` is already computed, so `hsv` can be reused as a work image. `got` is still
            // empty here, which also has `traitement` provide the mask itself.
            traitement(frame, hsv, got, b.low[0], b.high[0], b.low[1], b.high[1], b.low[2],
                       b.high[2]);
            EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0)
                << (by_rows ? "rows" : "library") << ", band " << b.low[0] << ".." << b.high[0]
                << " " << b.low[1] << ".." << b.high[1] << " " << b.low[2] << ".." << b.high[2];
        }
    }
    force_library_path(false);
}

// The sums behind the centroid stay exact where a float sum would not:
// a full mask of the largest frame, and one pixel in its far corner.
TEST(StepExactCentroid, IsExactOnLargeMasks)
{
    // The x values of the full mask add up to 15,921,100,800, more than 32 bits hold. The means
    // are 1919.5 and 1079.5, truncated to 1919 and 1079.
    cv::Mat mask(2160, 3840, CV_8UC1, cv::Scalar(255));
    int posX, posY;
    Position_moy(mask, &posX, &posY);
    EXPECT_EQ(posX, 1919);
    EXPECT_EQ(posY, 1079);
    mask.setTo(0);
    // The value 1 must count like 255, and the last row and column must be included, for the
    // centroid to land exactly on this pixel.
    mask.at<uchar>(2159, 3839) = 1;
    Position_moy(mask, &posX, &posY);
    EXPECT_EQ(posX, 3839);
    EXPECT_EQ(posY, 2159);
}

}  // namespace

// The threshold sliders and the diagnostic windows, on a private display.
#include <array>

#include <gtest/gtest.h>
#include <opencv2/highgui.hpp>

#include "Code/vision/tuning.h"
#include "tests/support/qt_slider.h"
#include "tests/vision/highgui_display.h"

namespace {

using vision_test::count_windows;
using vision_test::display;
using vision_test::pump;
using vision_test::shown;

// Drives config() and affichage_config() through real HighGUI windows and checks the sliders from
// two sides: the positions HighGUI reports and the ints they write. One index ties names, ints and
// arguments together: entry i of kNames belongs to entry i of an Ints and to config()'s argument
// i. The slider tests pump events between a move and its check, since the change travels through
// HighGUI's event loop.
const char* const kNames[6] = {"LowH", "HighH", "LowS", "HighS", "LowV", "HighV"};
using Ints = std::array<int, 6>;
const Ints kDefaults = {20, 30, 100, 255, 100, 255};

class Config : public testing::Test {
protected:
    // No slider may outlive the ints it writes.
    void TearDown() override
    {
        cv::destroyAllWindows();
        // TearDown runs while t still exists; pumping here lets the windows go before the
        // fixture's ints do.
        pump(20);
    }
    void open() { config(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]); }
    Ints positions() const
    {
        // Left uninitialised because the loop fills all six entries. The values come from HighGUI
        // and not from t, so a slider and an int that disagree are caught.
        Ints p;
        for (int i = 0; i < 6; ++i) p[i] = cv::getTrackbarPos(kNames[i], "Control");
        return p;
    }
    Ints t = kDefaults;
};

TEST_F(Config, OpensControlWithTheSlidersAtTheInts)
{
    open();
    ASSERT_NE(shown("Control"), 0u);
    EXPECT_EQ(positions(), kDefaults);
    // Opening may only read the ints; a slider that wrote a 0 back while being created would show
    // here.
    EXPECT_EQ(t, kDefaults);
    EXPECT_EQ(cv::getWindowProperty("Control", cv::WND_PROP_AUTOSIZE), cv::WINDOW_AUTOSIZE);
}

TEST_F(Config, RunningItAgainKeepsOneWindowAndItsSliders)
{
    open();
    const unsigned long window = shown("Control");
    ASSERT_NE(window, 0u);
    // LowH still stands at 20 at this point; the 25 expected below shows that a repeated call
    // takes up the ints' current values.
    t[0] = 25;  // the sliders follow the ints again
    open();
    open();
    EXPECT_EQ(shown("Control"), window);  // the very same window
    EXPECT_EQ(count_windows("Control"), 1u);
    EXPECT_EQ(positions(), (Ints{25, 30, 100, 255, 100, 255}));

    cv::setTrackbarPos("HighH", "Control", 40);
    pump();
    EXPECT_EQ(t, (Ints{25, 40, 100, 255, 100, 255}));
}

TEST_F(Config, OtherIntsTakeTheSlidersOver)
{
    open();
    ASSERT_NE(shown("Control"), 0u);
    Ints other = {1, 2, 3, 4, 5, 6};
    config(&other[0], &other[1], &other[2], &other[3], &other[4], &other[5]);
    ASSERT_NE(shown("Control"), 0u);
    EXPECT_EQ(positions(), other);

    cv::setTrackbarPos("LowS", "Control", 50);
    pump();
    EXPECT_EQ(other, (Ints{1, 2, 50, 4, 5, 6}));
    // Had LowS kept its first binding, t[2] would now be 50 instead of 100.
    EXPECT_EQ(t, kDefaults);
    EXPECT_EQ(count_windows("Control"), 1u);
}

TEST_F(Config, DraggingAndKeysMoveOnlyTheirSlider)
{
    open();
    const unsigned long window = shown("Control");
    ASSERT_NE(window, 0u);
    pump(200);
    const cv::Point at = support::slider_handle(display().screenshot(window), 1);  // "HighH"
    ASSERT_GE(at.x, 0);

    // The pointer drags the handle to the right.
    display().press(window, at.x, at.y);
    display().move_pointer(window, at.x + 40, at.y);
    display().move_pointer(window, at.x + 80, at.y);
    display().release();
    // Pointer events reach the window some time after they are sent, so this polls until t[1]
    // leaves 30.
    ASSERT_TRUE(support::eventually(
        [&] {
            pump(20);
            return t[1] != 30;
        },
        10));
    // How far 80 pixels carry the value depends on the slider's drawn width, so only the direction
    // is fixed, and t[1] itself serves as the expected value below.
    EXPECT_GT(t[1], 30);
    EXPECT_EQ(cv::getTrackbarPos("HighH", "Control"), t[1]);
    EXPECT_EQ(t, (Ints{20, t[1], 100, 255, 100, 255}));

    // The handle keeps the keyboard: End takes it to the top of the hue scale.
    display().key(window, "End");
    EXPECT_TRUE(support::eventually(
        [&] {
            pump(20);
            return t[1] == 179;
        },
        10));
    EXPECT_EQ(t, (Ints{20, 179, 100, 255, 100, 255}));
    EXPECT_EQ(cv::getTrackbarPos("HighH", "Control"), 179);
}

struct Move {
    const char* name;
    int slider;  // index in kNames
    // May lie outside the slider's range: 500 on LowH ends up as 179.
    int to;      // asked for
    Ints ints;   // the six ints afterwards
};
void PrintTo(const Move& c, std::ostream* os) { *os << c.name; }

class SliderMove : public Config, public testing::WithParamInterface<Move> {};

TEST_P(SliderMove, WritesOnlyTheBoundInt)
{
    const Move& m = GetParam();
    open();
    ASSERT_NE(shown("Control"), 0u);
    cv::setTrackbarPos(kNames[m.slider], "Control", m.to);
    pump();
    EXPECT_EQ(t, m.ints);
    EXPECT_EQ(positions(), m.ints);
}

// Each row's ints differ from kDefaults in the moved entry alone. 180 and 256 are the first values
// past the two tops, 179 for hue and 255 for the rest, and -3 tries the bottom.
INSTANTIATE_TEST_SUITE_P(
    Sliders, SliderMove,
    testing::Values(Move{"high_h_to_40", 1, 40, {20, 40, 100, 255, 100, 255}},
                    Move{"low_h_stops_at_179", 0, 500, {179, 30, 100, 255, 100, 255}},
                    Move{"high_h_stops_at_179", 1, 180, {20, 179, 100, 255, 100, 255}},
                    Move{"low_s_stops_at_255", 2, 1000, {20, 30, 255, 255, 100, 255}},
                    Move{"low_v_stops_at_255", 4, 256, {20, 30, 100, 255, 255, 255}},
                    Move{"high_v_stops_at_0", 5, -3, {20, 30, 100, 255, 100, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AffichageConfig, TwoCallsLeaveThreeWindowsShowingTheSecond)
{
    const cv::Size size(160, 120);
    const cv::Mat green(size, CV_8UC3, cv::Scalar(0, 255, 0));
    // In each window the first call's colour differs from the second's, so a window left with its
    // old picture is told apart.
    affichage_config(green, green, cv::Mat(size, CV_8UC1, cv::Scalar(128)));
    pump();

    // The HSV image goes out as its bytes stand, shown as B, G, R.
    const cv::Mat frame(size, CV_8UC3, cv::Scalar(0, 0, 255));
    const cv::Mat hsv(size, CV_8UC3, cv::Scalar(30, 200, 100));
    const cv::Mat binaire(size, CV_8UC1, cv::Scalar(255));
    affichage_config(frame, hsv, binaire);

    const struct {
        const char* title;
        cv::Vec3b first, second;
    } views[] = {{"HSV", {0, 255, 0}, {30, 200, 100}},
                 {"Binaire", {128, 128, 128}, {255, 255, 255}},
                 {"Camera", {0, 255, 0}, {0, 0, 255}}};
    // One below the other, so that no window hides another from the
    // screenshots (HighGUI's tool bar makes them wide).
    int top = 0;
    for (const auto& v : views) {
        cv::moveWindow(v.title, 0, top);
        top += 300;
    }
    for (const auto& v : views) {
        SCOPED_TRACE(v.title);
        const unsigned long window = shown(v.title);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(count_windows(v.title), 1u);
        EXPECT_EQ(cv::getWindowProperty(v.title, cv::WND_PROP_AUTOSIZE), cv::WINDOW_AUTOSIZE);
        const cv::Mat shot = vision_test::shot_showing(window, v.second, size.area());
        // The picture has 160 x 120 = 19200 pixels. The rest of the window may add some of the
        // same colour, hence at least; of the first call's colour fewer than 1920 may be found.
        EXPECT_GE(vision_test::count_pixels(shot, v.second), size.area());
        // (Grey may turn up in the tool bar's lettering, never as a picture.)
        EXPECT_LT(vision_test::count_pixels(shot, v.first), size.area() / 10);
    }
}

}  // namespace

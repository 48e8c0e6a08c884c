// The control panel, clicked with real pointer events under Xvfb, with a
// pseudo-terminal as the motor board and the sound captured to a wave file.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/app/panel.h"
#include "tests/support/pty.h"
#include "tests/support/sim_run.h"

namespace {

enum class Tint { red, green, none };

// The button picture is grey; the panel tints it by multiplying colours.
Tint tint_at(const cv::Mat& shot, cv::Point at)
{
    const cv::Vec3b p = shot.at<cv::Vec3b>(at);
    if (p[0] < 30 && p[1] < 30 && p[2] > 100) return Tint::red;
    if (p[0] < 30 && p[1] > 100 && p[2] < 30) return Tint::green;
    if (p[0] > 100 && p[0] == p[1] && p[1] == p[2]) return Tint::none;
    ADD_FAILURE() << "unexpected button colour " << p << " at " << at;
    return Tint::none;
}

// The middle of a button's hit box, as the panel lays it out beside a camera
// view `width` pixels wide.
cv::Point middle_of(PanelButton button, int width)
{
    const sf::Vector2i m = button_box(button, width).middle();
    return {m.x, m.y};
}

int lines_in(const std::string& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

class PanelRun : public testing::Test {
protected:
    // The board is the test's own pseudo-terminal; the view is width wide.
    // What a click does is the panel's logic, which the simulator on its
    // stepped clock runs as it does in real time, iteration for iteration:
    // the runs then take their compute time alone. A run that counts the
    // pairs as they come, one iteration's pause apart, and one held within
    // such a pause run in real time.
    void start(int width = 640, const std::string& program = stepped_sim())
    {
        std::vector<std::string> args{"--board", board.path(), "--target", "still"};
        if (width != 640) {
            const cv::Mat picture(480, width, CV_8UC3, cv::Scalar(90, 60, 30));
            args.insert(args.end(), {"--camera", write_sequence(run.dir, picture, 3000)});
        }
        ASSERT_NE(run.start(args, program), 0u);
        width_ = width;
        ASSERT_FALSE(run.first_display().empty());
    }

    cv::Point tracking_button() const { return {width_ + 55, 45}; }
    cv::Point reset_button() const { return {width_ + 55, 125}; }

    Tint tracking_tint() { return tint_at(run.display.screenshot(run.window), tracking_button()); }
    // Waits for the tracking button to show `tint` (it follows one iteration
    // behind the press).
    bool tracking_shows(Tint tint)
    {
        return support::eventually([&] { return tracking_tint() == tint; }, 10);
    }

    void click(cv::Point at, int button = 1) { run.display.click(run.window, at.x, at.y, button); }
    void click(PanelButton box, int button = 1) { click(middle_of(box, width_), button); }

    // What the board gets over the next `count` iterations: each writes its
    // trace row once its message is out. Clicks made before it are drained
    // within the first two of them.
    std::string sent_over_iterations(int count)
    {
        std::string sent = board.read_now();
        EXPECT_TRUE(run.wait_for_iterations(run.iterations() + count));
        return sent + board.read_now();
    }

    SimRun run;
    support::PtyBoard board;
    int width_ = 640;
};

TEST_F(PanelRun, StartsRedAndUntintedAndSendsNothing)
{
    start();
    const cv::Mat shot = run.first_display();
    EXPECT_EQ(tint_at(shot, tracking_button()), Tint::red);
    EXPECT_EQ(tint_at(shot, reset_button()), Tint::none);
    EXPECT_EQ(sent_over_iterations(5), "");
    EXPECT_TRUE(run.silent());
}

TEST_F(PanelRun, TrackingClickTurnsGreenSendsEveryIterationAndSounds)
{
    start(640, support::build_path("orvisto-sim"));
    click(PanelButton::tracking);
    EXPECT_TRUE(tracking_shows(Tint::green));
    // One pair per iteration from then on.
    const std::string sent = board.read_lines(6);
    EXPECT_EQ(lines_in(sent), 6) << sent;
    EXPECT_TRUE(support::eventually([&] { return run.sounded(); }));

    click(PanelButton::tracking);
    EXPECT_TRUE(tracking_shows(Tint::red));
    // Red shows from the iteration after the one that switched tracking
    // off: every pair before that is there by now.
    board.read_now();
    EXPECT_EQ(sent_over_iterations(5), "");
}

// The frame of the iteration that handles a press shows the state before
// it; the next frame shows the new one. --track presses the tracking button
// in the first iteration, which then ends by sending a pair (on a recording,
// which does not pace the loop). With the board's output held that write
// cannot end, so the window keeps showing exactly that iteration's frame.
TEST_F(PanelRun, PressShowsInTheTintFromTheNextFrameOn)
{
    board.hold_output();
    const cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(90, 60, 30));
    ASSERT_NE(run.start({"--track", "--board", board.path(), "--camera",
                         write_sequence(run.dir, picture, 500)}),
              0u);
    const cv::Mat pressed = run.first_display();
    ASSERT_FALSE(pressed.empty());
    EXPECT_EQ(tint_at(pressed, tracking_button()), Tint::red) << "the press's own frame";

    // On to the next iteration's pair: its frame was displayed before it.
    board.release_output();
    ASSERT_EQ(board.read_lines(2), "100\n100\n");
    board.hold_output();  // within the step's 200 ms pause
    EXPECT_TRUE(tracking_shows(Tint::green)) << "the frame after the press";
    // Still in the second iteration, blocked in its write.
    EXPECT_EQ(run.iterations(), 1) << "held one iteration too late";
    EXPECT_EQ(board.read_now(), "") << "held one iteration too late";

    board.release_output();
    run.display.request_close(run.window);
    EXPECT_EQ(run.sim->wait(30).status, 0);
}

TEST_F(PanelRun, HeldPressTogglesOnce)
{
    start();
    const cv::Point at = middle_of(PanelButton::tracking, width_);
    run.display.press(run.window, at.x, at.y);
    EXPECT_TRUE(tracking_shows(Tint::green));
    // Held over many iterations: it stays on.
    board.read_lines(8);
    EXPECT_EQ(tracking_tint(), Tint::green);
    run.display.release();
    board.read_lines(4);
    EXPECT_EQ(tracking_tint(), Tint::green);
}

TEST_F(PanelRun, ResetSendsTheRestPositionOnceAndStopsTracking)
{
    start();
    click(PanelButton::tracking);
    board.read_lines(4);
    click(PanelButton::reset);
    EXPECT_TRUE(tracking_shows(Tint::red));
    const std::string sent = sent_over_iterations(5);
    // Tracking pairs may come before it, nothing after it.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent.substr(sent.size() - 7), "60\n100\n") << sent;
    EXPECT_EQ(sent.find("60\n100\n"), sent.size() - 7) << "sent once: " << sent;
}

TEST_F(PanelRun, ResetAloneSoundsAndSendsExactlyTheRestPosition)
{
    start();
    click(PanelButton::reset);
    EXPECT_EQ(board.read_lines(2), "60\n100\n");
    EXPECT_EQ(sent_over_iterations(5), "");
    EXPECT_TRUE(support::eventually([&] { return run.sounded(); }));
    EXPECT_EQ(tracking_tint(), Tint::red);
}

TEST_F(PanelRun, ClicksOutsideTheBoxesAndOtherButtonsDoNothing)
{
    start();
    // Every box's edges (strict on every side; the boxes share one), and the
    // camera picture.
    for (const PanelButton b : {PanelButton::tracking, PanelButton::reset}) {
        const ButtonBox box = button_box(b, width_);
        const sf::Vector2i m = box.middle();
        for (const cv::Point at : {cv::Point(box.left, m.y), cv::Point(box.right, m.y),
                                   cv::Point(m.x, box.top), cv::Point(m.x, box.bottom)})
            click(at);
    }
    click({width_ - 40, 50});
    click(PanelButton::tracking, 3);  // right
    click(PanelButton::reset, 2);     // middle
    EXPECT_EQ(sent_over_iterations(5), "");
    EXPECT_EQ(tracking_tint(), Tint::red);
    EXPECT_TRUE(run.silent());
}

TEST_F(PanelRun, WiderCameraMovesButtonsAndBoxesTogether)
{
    start(800);
    EXPECT_EQ(run.display.window_size(run.window), cv::Size(1100, 480));
    EXPECT_EQ(tracking_tint(), Tint::red);
    click(middle_of(PanelButton::tracking, 640));  // camera picture now
    EXPECT_EQ(sent_over_iterations(5), "");
    click(PanelButton::tracking);
    EXPECT_TRUE(tracking_shows(Tint::green));
    EXPECT_GE(lines_in(board.read_lines(2)), 2);
}

TEST_F(PanelRun, UnpluggedBoardEndsTheRunWithTheLinksMessages)
{
    start();
    click(PanelButton::tracking);
    board.read_lines(2);
    const std::string device = board.path();
    board.unplug();
    const support::ProcessResult r = run.sim->wait(30);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Erreur ouverture fichier\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("fopen failed for " + device + ": "), std::string::npos) << r.err;
}

// Lines of standard error from the audio library, or about sound at all.
std::vector<std::string> sound_lines(const std::string& err)
{
    std::vector<std::string> found;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* word : {"alsa", "al lib", "openal", "audio", "sound"}) {
            if (lower.find(word) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

struct SoundDevice {
    const char* name;
    const char* alsoft_conf;  // OpenAL Soft's configuration; none: the machine's own
    const char* drivers;      // ALSOFT_DRIVERS; none: unset
    int fewest, most;         // lines about sound
};
void PrintTo(const SoundDevice& d, std::ostream* os) { *os << d.name; }

class ClickSoundRun : public testing::TestWithParam<SoundDevice> {};

// A run whose first iteration presses the tracking button and plays the
// click: without a sound device it says so in one line, and the audio
// library says nothing; with one, nothing is said at all. The sound is set
// up as in real time; the stepped clock only spares the runs their pauses.
TEST_P(ClickSoundRun, SaysAtMostThatThereIsNoSound)
{
    const SoundDevice& device = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir;
    support::ProcessOptions o = display.options(dir.path());
    o.unset.emplace_back("ALSOFT_LOGLEVEL");
    if (device.alsoft_conf) {
        std::ofstream(dir.file("alsoft.conf")) << device.alsoft_conf;
        o.env.emplace_back("ALSOFT_CONF", dir.file("alsoft.conf"));
    } else {
        o.unset.emplace_back("ALSOFT_CONF");
    }
    if (device.drivers) {
        o.env.emplace_back("ALSOFT_DRIVERS", device.drivers);
    } else {
        o.unset.emplace_back("ALSOFT_DRIVERS");
    }
    const support::ProcessResult r = support::run(
        {stepped_sim_named_orvisto_sim(dir), "--track", "--target", "still", "--frames", "5"}, o,
        60);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> said = sound_lines(r.err);
    EXPECT_GE(static_cast<int>(said.size()), device.fewest) << r.err;
    EXPECT_LE(static_cast<int>(said.size()), device.most) << r.err;
    for (const std::string& line : said)
        EXPECT_EQ(line, "orvisto-sim: no sound device: the clicks stay silent") << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ClickSoundRun,
    testing::Values(
        // ALSA alone, and a card that is not there: no device on any machine.
        SoundDevice{"none", "[general]\ndrivers = alsa\n[alsa]\ndevice = hw:CARD=NoSuchCard\n",
                    nullptr, 1, 1},
        // Whatever this machine has, most often no sound card at all.
        SoundDevice{"this_machine", nullptr, nullptr, 0, 1},
        // OpenAL Soft's null driver: a device that plays into nothing.
        SoundDevice{"null_driver", nullptr, "null", 0, 0}),
    [](const testing::TestParamInfo<SoundDevice>& info) { return std::string(info.param.name); });

}  // namespace

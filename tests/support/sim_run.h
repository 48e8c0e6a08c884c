// orvisto-sim started in a fresh run folder on a private display, with its
// sound going to a wave file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Code/app/panel.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

class SimRun {
public:
    SimRun() : sound_conf_(support::wave_sound_config(dir.path(), dir.file("sound.wav"))) {}

    // Starts orvisto-sim (or another build of it) with these arguments and
    // waits for its window.
    unsigned long start(const std::vector<std::string>& args,
                        const std::string& program = support::build_path("orvisto-sim"))
    {
        launch(args, program);
        return wait_for_window();
    }
    // The same in two halves, for runs started side by side.
    void launch(const std::vector<std::string>& args,
                const std::string& program = support::build_path("orvisto-sim"))
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        support::ProcessOptions o = display.options(dir.path());
        o.env.emplace_back("ALSOFT_CONF", sound_conf_);
        sim = std::make_unique<support::Process>(argv, o);
    }
    unsigned long wait_for_window()
    {
        window = display.wait_for_window("Orvisto");
        return window;
    }

    // Starts a run that tracks from its first iteration, on a recording with
    // no target, sending to `board`: every iteration then ends by sending one
    // pair. Once three pairs came it is held stopped in a tracking pause,
    // with every byte the board received up to then in `sent`. False when it
    // did not get there.
    bool start_tracking_and_hold(support::PtyBoard& board, std::string& sent);

    // How many iterations have run to their end, by the rows of the trace,
    // which each iteration writes once the board has its message.
    int iterations() const;
    // Waits until `count` iterations have run to their end.
    bool wait_for_iterations(int count) const
    {
        return support::eventually([&] { return iterations() >= count; }, 30);
    }

    // A screenshot once the first iteration has been displayed (the panel's
    // grey reset button drawn); empty if none came.
    cv::Mat first_display()
    {
        cv::Mat shot;
        support::eventually([&] {
            shot = display.screenshot(window);
            if (shot.empty()) return false;
            const cv::Vec3b p = shot.at<cv::Vec3b>(125, shot.cols - kPanelWidth + 55);
            return p[0] > 100 && p[0] == p[1] && p[1] == p[2];
        });
        return shot;
    }

    // Sound loud enough to be the click, or the quiet of no sound at all
    // (the mixer may dither by a step or two).
    bool sounded() const { return support::wave_peak(sound_file()) > 1000; }
    bool silent() const { return support::wave_peak(sound_file()) < 100; }

    std::string sound_file() const { return dir.file("sound.wav"); }
    std::string frame_file() const { return dir.file("Stock SFML/temp.jpg"); }

    support::XvfbDisplay display;
    support::RunDir dir;
    std::unique_ptr<support::Process> sim;
    unsigned long window = 0;

private:
    std::string sound_conf_;
};

// orvisto-sim on a clock that its own pauses step (orvisto-sim-stepped):
// for the runs that check the tracker's logic on the virtual board or the
// firmware's, and need no real time.
std::string stepped_sim();
// The same, under orvisto-sim's own name (a link in `dir`), for runs whose
// words begin with the program's name.
std::string stepped_sim_named_orvisto_sim(const support::RunDir& dir);

// Writes `count` copies of `frame` as the image sequence dir/frames/%03d.png
// and returns its pattern for --camera.
std::string write_sequence(const support::RunDir& dir, const cv::Mat& frame, int count);

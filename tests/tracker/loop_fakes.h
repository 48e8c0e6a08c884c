// Stand-ins for the frame loop's collaborators that write down what the loop
// asks of them, in one log, in the order asked: the loop runs in-process
// with no display, board, sound or sleep.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Code/app/frame_loop.h"

using Log = std::vector<std::string>;

// Each message as "send PAN TILT" in the log, with `tracking` given also
// whether tracking was on as it went; `bytes` as the board would get them.
class RecordingMotorLink final : public MotorLink {
public:
    explicit RecordingMotorLink(Log& log, const int* tracking = nullptr)
        : log_(log), tracking_(tracking)
    {
    }
    std::string bytes;
    void send(const double* angle) override
    {
        const std::string pan = std::to_string(static_cast<int>(angle[0]));
        const std::string tilt = std::to_string(static_cast<int>(angle[1]));
        std::string line = "send " + pan + " " + tilt;
        if (tracking_) line += *tracking_ ? " (on)" : " (off)";
        log_.push_back(line);
        bytes += pan + "\n" + tilt + "\n";
    }

private:
    Log& log_;
    const int* tracking_;
};

class RecordingPacer final : public Pacer {
public:
    explicit RecordingPacer(Log& log) : log_(log) {}
    void pause_ms(int milliseconds) override
    {
        log_.push_back("pause " + std::to_string(milliseconds));
    }

private:
    Log& log_;
};

// The user's presses and close requests, by iteration: the loop takes the
// input once an iteration, so the nth call is iteration n.
class ScriptedInput final : public InputSource {
public:
    explicit ScriptedInput(Log& log) : log_(log) {}
    std::map<int, UserInput> script;
    UserInput take() override
    {
        ++calls_;
        log_.push_back("take " + std::to_string(calls_));
        const auto it = script.find(calls_);
        return it == script.end() ? UserInput{} : it->second;
    }

private:
    Log& log_;
    int calls_ = 0;
};

// A window that keeps its pictures to itself: it notes what is drawn (the
// panel by its tracking button's tint) and what it is asked to do.
class RecordingWindow final : public LoopWindow {
public:
    explicit RecordingWindow(Log& log) : log_(log) {}
    bool frame_file_reads = true;  // whether the frame file can be read back

    bool is_open() const override { return open_; }
    void close() override
    {
        log_.push_back("close");
        open_ = false;
    }
    void clear() override { log_.push_back("clear"); }
    bool draw_frame_file(FrameFile&) override
    {
        log_.push_back(frame_file_reads ? "frame file" : "frame file unreadable");
        return frame_file_reads;
    }
    void draw_panel(const ControlPanel&, const PanelView& view) override
    {
        const char* tint = view.tracking_tint == sf::Color::Green ? "green"
                           : view.tracking_tint == sf::Color::Red ? "red"
                                                                  : "other";
        log_.push_back(std::string("panel ") + tint);
    }
    void display() override { log_.push_back("display"); }

private:
    Log& log_;
    bool open_ = true;
};

// A panel that the recording window never draws; its click is a line in
// the log.
class RecordingPanel final : public ControlPanel {
public:
    explicit RecordingPanel(Log& log) : log_(log) {}
    void draw(const PanelView&, sf::RenderTarget&) const override {}
    void click() override { log_.push_back("click"); }

private:
    Log& log_;
};

// `count` copies of one picture, then no more.
class PictureCamera final : public FrameSource {
public:
    PictureCamera(Log& log, cv::Mat picture, int count)
        : log_(log), picture_(std::move(picture)), left_(count)
    {
    }
    bool grab() override
    {
        log_.push_back(left_ > 0 ? "frame" : "no frame");
        return left_-- > 0;
    }
    bool retrieve(cv::Mat& frame) override
    {
        picture_.copyTo(frame);
        return true;
    }
    Clock::time_point captured_at() const override { return {}; }

private:
    Log& log_;
    cv::Mat picture_;
    int left_;
};

class RecordingObserver final : public LoopObserver {
public:
    explicit RecordingObserver(Log& log) : log_(log) {}
    std::vector<IterationReport> reports;
    void loop_starting() override { log_.push_back("start"); }
    void iteration_done(const IterationReport& report) override
    {
        reports.push_back(report);
        log_.push_back("done " + std::to_string(report.iteration));
    }

private:
    Log& log_;
};

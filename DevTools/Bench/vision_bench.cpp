// The vision step (traitement, Position_moy, Affichage_Tracking) against the
// same pipeline written with Python's cv2, on the same frames, the two taking
// turns in batches so that both see the same machine load. Beside it, the
// follower's whole step on the same frames, which has no peer: the band's
// regions, the target's choice, the law and its message (at 640x480 on one
// core it is to stay within 3 ms).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Board/servos.h"
#include "Code/vision/band.h"
#include "Code/vision/locator.h"
#include "Code/vision/locator_path.h"
#include "Code/vision/overlay.h"
#include "Follow/follower.h"
#include "Follow/frame_seen.h"
#include "Rig/scene.h"
#include "Rig/target.h"

namespace {

using Clock = std::chrono::steady_clock;
// The order is shared by three places: the slots run_ours fills, the order in which the peer's
// numbers are read back, and the labels main prints. A stage added or moved here has to move in
// all of them.
const char* const kStages[] = {"traitement", "Position_moy", "Affichage_Tracking", "whole"};
constexpr int kStageCount = 4;
// Also the number of picture files written per set, and the margin in pixels that photo_frames
// needs for its shifts.
constexpr int kFramesPerContent = 8;
// Turns per configuration: 300 frames make ten batches of 30 for each side.
constexpr int kRounds = 10;

struct Options {
    std::string peer = "vision_peer.py";
    std::string python = "/usr/bin/python3";
    std::string photo;
    std::string csv = "vision-bench.csv";
    // Rounded down to a multiple of kRounds for the two sides: 305 gives batches of 30, so 300 are
    // counted, while the follower's run takes all 305.
    int frames = 300;  // per configuration and side
};

// Per-frame times of each stage, in milliseconds.
using StageTimes = std::vector<double>[kStageCount];

// Takes a copy, since nth_element reorders what it works on. An even count gives the upper of the
// two middle values: of 1, 2, 3, 4 it is 3.
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Frames of the simulated scene: views across it with the target in each.
std::vector<cv::Mat> scene_frames(cv::Size size)
{
    const cv::Mat scene = make_scene();
    const Target target(Target::Motion::path, kSceneSize);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < kFramesPerContent; ++i) {
        // A fresh copy for each view, or the targets drawn for earlier views would still be in the
        // picture.
        cv::Mat canvas = scene.clone();
        const double t = 4.0 * i;
        target.draw(canvas, t);
        const cv::Point2d at = target.position(t);
        // The target somewhere off the middle of the view, as while tracking.
        cv::Point corner(static_cast<int>(at.x) - size.width / 2 + 40 * (i - 4),
                         static_cast<int>(at.y) - size.height / 2 + 25 * (i - 4));
        // The window is pushed back inside the scene, which leaves the target further off the
        // middle when it is near an edge. The scene must be at least as large as the view, or the
        // upper bound falls below 0 and clamp has no defined result.
        corner.x = std::clamp(corner.x, 0, scene.cols - size.width);
        corner.y = std::clamp(corner.y, 0, scene.rows - size.height);
        // The clone gives the frame its own packed rows; a bare view would share the canvas's
        // memory and its row stride.
        frames.push_back(canvas(cv::Rect(corner, size)).clone());
    }
    return frames;
}

// The photograph at the frame size, shifted a little from frame to frame.
std::vector<cv::Mat> photo_frames(const std::string& path, cv::Size size)
{
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) throw std::runtime_error("cannot read the photograph " + path);
    cv::Mat big;
    // Larger than a frame by one pixel per shift: for 640x480 the photograph becomes 648x488, and
    // the last view, shifted by 7, still fits. The photograph's proportions are not kept.
    cv::resize(photo, big, size + cv::Size(kFramesPerContent, kFramesPerContent), 0, 0,
               cv::INTER_AREA);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < kFramesPerContent; ++i)
        frames.push_back(big(cv::Rect(cv::Point(i, i), size)).clone());
    return frames;
}

// The Python peer, a child process spoken to over two pipes.
class Peer {
public:
    Peer(const Options& o)
    {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            // Left open, this copy of the write end would keep the child from seeing end of file
            // on its own standard input.
            close(to_child[1]);
            close(from_child[0]);
            execl(o.python.c_str(), o.python.c_str(), o.peer.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl failed. _exit then leaves without flushing the stdio buffers
            // or running the exit handlers inherited from the parent.
            perror(o.python.c_str());
            _exit(127);
        }
        close(to_child[0]);
        // With the parent's copy closed, the pipe ends when the peer does, and run sees a failed
        // read instead of waiting for good.
        close(from_child[1]);
        in_ = fdopen(to_child[1], "w");
        out_ = fdopen(from_child[0], "r");
    }
    ~Peer()
    {
        fclose(in_);
        fclose(out_);
    }

    // Runs `count` frames of the set and appends the peer's stage times.
    void run(const std::string& frame_set, int threads, int first, int count, StageTimes& times)
    {
        // One line per request, such as "run /tmp/orvisto-bench-XXXXXX/scene-640x480 1 30 30". The
        // frame numbers run on past the files written, 0 to 7, so the peer has to wrap them as
        // run_ours does.
        std::fprintf(in_, "run %s %d %d %d\n", frame_set.c_str(), threads, first, count);
        // Without the flush the request could stay in the buffer, with both processes waiting for
        // each other.
        std::fflush(in_);
        for (int i = 0; i < count; ++i)
            for (auto& stage : times) {
                double ms = 0;
                // Four numbers a frame, separated by any white space. Reading them all before
                // returning keeps our next batch from starting while the peer still owes results.
                if (std::fscanf(out_, "%lf", &ms) != 1) throw std::runtime_error("peer stopped");
                stage.push_back(ms);
            }
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void run_ours(const std::vector<cv::Mat>& frames, int first, int count, StageTimes& times)
{
    const cv::Size size = frames[0].size();
    // Allocated once, outside the timed part, at the size and types the stages use.
    cv::Mat work(size, CV_8UC3), hsv(size, CV_8UC3), mask(size, CV_8UC1);
    for (int i = first; i < first + count; ++i) {
        // The stages work on a copy, so that what is drawn on one pass is not in the frame on the
        // next; it is made before t0 and not timed.
        frames[i % frames.size()].copyTo(work);
        int posX, posY;
        const Clock::time_point t0 = Clock::now();
        traitement(work, hsv, mask, kBuiltInBand.LowH, kBuiltInBand.HighH, kBuiltInBand.LowS,
                   kBuiltInBand.HighS, kBuiltInBand.LowV, kBuiltInBand.HighV);
        const Clock::time_point t1 = Clock::now();
        Position_moy(mask, &posX, &posY);
        const Clock::time_point t2 = Clock::now();
        Affichage_Tracking(work, posX, posY, size.width, size.height);
        const Clock::time_point t3 = Clock::now();
        times[0].push_back(ms_between(t0, t1));
        times[1].push_back(ms_between(t1, t2));
        times[2].push_back(ms_between(t2, t3));
        // Measured from end to end rather than summed, so the stages' medians need not add up to
        // this one's.
        times[3].push_back(ms_between(t0, t3));
    }
}

// The follower's step on each frame, on a clock of 30 frames a second.
std::vector<double> run_follower(const std::vector<cv::Mat>& frames, int count)
{
    FollowSettings settings;
    settings.wiring = default_wiring(frames[0].cols);
    // Follower and choice carry state from frame to frame, so both are made anew per call: a
    // warm-up leaves nothing behind for the counted run.
    Follower follower(settings, {START_PAN, START_TILT}, BoardPose::at_start);
    TargetChoice choice(settings.hold);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const cv::Mat& frame = frames[static_cast<std::size_t>(i) % frames.size()];
        // Simulated time: frame 3 is captured at 0.1 s and handed over at 0.2 s, however fast the
        // machine is. Clock::now() serves the measurement alone.
        const double captured = i / 30.0, now = captured + 0.1;
        const Clock::time_point t0 = Clock::now();
        // The expected place is asked for the moment of capture, before this frame is fed to the
        // follower, and guides the choice among the regions.
        const std::optional<Chosen> chosen =
            choice.choose(band_regions(frame, kBuiltInBand), frame.size(),
                          expected_in(follower.expected(captured), frame.size()), now);
        follower.frame(captured, seen_of(chosen, frame.size()).offset, now);
        // The result is dropped; the call is here for its share of the time.
        follower.take(now);
        times.push_back(ms_between(t0, Clock::now()));
    }
    return times;
}

// Flags come in pairs with their values. The loop stops short of a last flag without one, and the
// even argc then makes the result false. --photo has no default and must be given.
bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--peer")
            o.peer = value;
        else if (flag == "--python")
            o.python = value;
        else if (flag == "--photo")
            o.photo = value;
        else if (flag == "--csv")
            o.csv = value;
        else if (flag == "--frames")
            o.frames = std::max(kRounds, std::stoi(value));
        else
            return false;
    }
    return argc % 2 == 1 && !o.photo.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << "usage: " << argv[0]
                  << " --photo IMAGE [--peer vision_peer.py] [--python PYTHON] [--csv OUT]"
                     " [--frames N]\n";
        return 2;
    }
    // The frames go to the peer as lossless files in a folder of their own.
    char folder_template[] = "/tmp/orvisto-bench-XXXXXX";
    // mkdtemp writes the folder's name over the X's, hence an array and not a literal.
    const std::string folder = mkdtemp(folder_template);
    Peer peer(o);

    const int all_threads = cv::getNumberOfCPUs();
    std::ofstream csv(o.csv);
    csv << "content,width,height,threads,stage,ours_ms,peer_ms,ours_over_peer,speedup\n";
    std::printf("vision step: %s, up to %d threads\n",
                row_pass_in_use() ? "one AVX2 pass a band" : "the library's calls band by band",
                all_threads);
    std::printf("%-6s %-9s %-7s %-18s %9s %9s %10s %8s\n", "frames", "size", "threads", "stage",
                "ours ms", "peer ms", "ours/peer", "speedup");

    for (const cv::Size size : {cv::Size(640, 480), cv::Size(1280, 720), cv::Size(1920, 1080)}) {
        for (const std::string content : {"scene", "photo"}) {
            const std::vector<cv::Mat> frames =
                content == "scene" ? scene_frames(size) : photo_frames(o.photo, size);
            const std::string frame_set = folder + "/" + content + "-" + std::to_string(size.width)
                                          + "x" + std::to_string(size.height);
            // The files are the set's name with a number, as in scene-640x480-0.png; the peer is
            // given the part before the number.
            for (std::size_t i = 0; i < frames.size(); ++i)
                cv::imwrite(frame_set + "-" + std::to_string(i) + ".png", frames[i]);

            for (const int threads : {1, all_threads}) {
                // Sets this process's threads; the peer, a process of its own, gets the count in
                // its request.
                cv::setNumThreads(threads);
                StageTimes ours, theirs;
                const int batch = o.frames / kRounds;
                run_ours(frames, 0, batch, ours);  // warm-up, not counted
                peer.run(frame_set, threads, 0, batch, theirs);
                for (auto& s : ours) s.clear();
                for (auto& s : theirs) s.clear();
                for (int round = 0; round < kRounds; ++round) {
                    // Both sides get the same first and count. With batches of 30, round 1 starts
                    // at frame 30, which is picture 6 of the 8.
                    run_ours(frames, round * batch, batch, ours);
                    peer.run(frame_set, threads, round * batch, batch, theirs);
                }
                for (int s = 0; s < kStageCount; ++s) {
                    // Ours at 2 ms against the peer's 5 prints as 0.40 and 2.50x: a ratio below 1
                    // means ours is faster.
                    const double a = median(ours[s]), b = median(theirs[s]);
                    std::printf("%-6s %4dx%-4d %-7d %-18s %9.3f %9.3f %10.2f %7.2fx\n",
                                content.c_str(), size.width, size.height, threads, kStages[s], a, b,
                                a / b, b / a);
                    csv << content << ',' << size.width << ',' << size.height << ',' << threads
                        << ',' << kStages[s] << ',' << a << ',' << b << ',' << a / b << ',' << b / a
                        << '\n';
                }
                run_follower(frames, batch);  // warm-up, not counted
                const double step = median(run_follower(frames, o.frames));
                std::printf("%-6s %4dx%-4d %-7d %-18s %9.3f %9s %10s %8s\n", content.c_str(),
                            size.width, size.height, threads, "follower step", step, "-", "-", "-");
                // The three empty fields stand for the peer's columns, so the row keeps the
                // header's nine.
                csv << content << ',' << size.width << ',' << size.height << ',' << threads
                    << ",follower step," << step << ",,,\n";
                std::fflush(stdout);
            }
        }
    }
    // A negative count gives OpenCV its default number of threads back.
    cv::setNumThreads(-1);
    std::filesystem::remove_all(folder);
    return 0;
}

#include "Tune/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

#include "Tune/band_edit.h"
#include "Tune/located_view.h"

namespace {

// An estimated count is round(duration x rate): a capture's first frame
// that does not come at time 0, or a last one that is held longer, make it
// a frame or two more than the file holds, and a camera's rate that is not
// quite the one announced a few per cent.
const long kEstimateSlackFrames = 3;
const double kEstimateSlackShare = 0.05;

// The containers that keep a frame count of their own: an AVI's header
// holds it (and its index a chunk per frame), and an image sequence is as
// many frames as it has files.
bool keeps_a_frame_count(const std::string& path)
{
    if (path.find('%') != std::string::npos) return true;
    char head[12] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0;
}

// "centroid x 100..260 (mean 180.0, sd 56.6)" for one axis.
void print_axis(const char* axis, const std::vector<double>& values)
{
    cv::Scalar mean, sd;
    cv::meanStdDev(values, mean, sd);
    double low = 0, high = 0;
    cv::minMaxLoc(values, &low, &high);
    std::printf("centroid %s %.0f..%.0f (mean %.1f, sd %.1f)\n", axis, low, high, mean[0], sd[0]);
}

}  // namespace

std::optional<Announced> announced_frames(const std::string& path)
{
    namespace logging = cv::utils::logging;
    const logging::LogLevel level = logging::setLogLevel(logging::LOG_LEVEL_SILENT);
    const double count = cv::VideoCapture(path).get(cv::CAP_PROP_FRAME_COUNT);
    logging::setLogLevel(level);
    if (!(count >= 1)) return std::nullopt;
    return Announced{std::lround(count), keeps_a_frame_count(path)};
}

bool read_to_the_end(long read, std::optional<Announced> announced)
{
    if (!announced) return true;
    if (announced->exact) return read >= announced->frames;
    const long slack =
        std::max(kEstimateSlackFrames,
                 std::lround(kEstimateSlackShare * static_cast<double>(announced->frames)));
    return read >= announced->frames - slack;
}

int run_check(const Source& recording)
{
    const std::string name = describe(recording);
    std::unique_ptr<FrameSource> source = opener(recording)();
    if (!source) {
        std::fprintf(stderr, "orvisto-tune: cannot open %s\n", name.c_str());
        return 1;
    }

    // Once the file is known to open: a FIFO would wait for a writer.
    const std::optional<Announced> announced = announced_frames(recording.path);
    long frames = 0;
    std::vector<double> xs, ys;
    cv::Mat frame, hsv, mask;
    while (source->read(frame)) {
        ++frames;
        const Located l = locate(frame, kBuiltInBand, hsv, mask);
        if (!l.found()) continue;
        xs.push_back(l.posX);
        ys.push_back(l.posY);
    }

    if (frames == 0) {
        std::fprintf(stderr, "orvisto-tune: no frame from %s\n", name.c_str());
        return 1;
    }
    std::printf("checked %s with the tracker's band %s\n", name.c_str(),
                to_text(kBuiltInBand).c_str());
    std::printf("frames: %ld\n", frames);
    std::printf("target found in %zu of %ld frames\n", xs.size(), frames);
    if (xs.empty()) {
        std::printf("centroid: none\n");
    } else {
        print_axis("x", xs);
        print_axis("y", ys);
    }
    if (!read_to_the_end(frames, announced)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "orvisto-tune: %s stops after %ld of the %s%ld frames it announces: "
                     "damaged or cut short\n",
                     name.c_str(), frames, announced->exact ? "" : "about ", announced->frames);
        return 1;
    }
    return 0;
}

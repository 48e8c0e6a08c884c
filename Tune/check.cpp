#include "check.h"

#include <cstdio>
#include <vector>

#include "band.h"
#include "locate.h"

namespace {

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

int run_check(const CameraOpener& open, const std::string& name)
{
    std::unique_ptr<FrameSource> source = open();
    if (!source) {
        std::fprintf(stderr, "orvisto-tune: cannot open %s\n", name.c_str());
        return 1;
    }

    int frames = 0;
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
    std::printf("frames: %d\n", frames);
    std::printf("target found in %zu of %d frames\n", xs.size(), frames);
    if (xs.empty()) {
        std::printf("centroid: none\n");
    } else {
        print_axis("x", xs);
        print_axis("y", ys);
    }
    return 0;
}

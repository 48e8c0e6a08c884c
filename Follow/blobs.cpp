#include "Follow/blobs.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

std::vector<Blob> find_blobs(const cv::Mat& mask)
{
    CV_Assert(mask.type() == CV_8UC1);
    // Kept between frames: the labelling reuses their buffers.
    thread_local cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<Blob> blobs;
    for (int label = 1; label < count; ++label) {  // 0 is the background
        const int* s = stats.ptr<int>(label);
        if (s[cv::CC_STAT_AREA] < kMinBlobArea) continue;
        blobs.push_back({{centroids.at<double>(label, 0), centroids.at<double>(label, 1)},
                         s[cv::CC_STAT_AREA],
                         {s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH],
                          s[cv::CC_STAT_HEIGHT]}});
    }
    std::sort(blobs.begin(), blobs.end(),
              [](const Blob& a, const Blob& b) { return a.area > b.area; });
    return blobs;
}

#include "Follow/blobs.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

std::vector<Blob> find_blobs(const cv::Mat& mask)
{
    CV_Assert(mask.type() == CV_8UC1);
    // Only the box round the band's pixels is labelled: most of a frame
    // is not in the band, and the labelling costs by the pixel.
    const cv::Rect box = cv::boundingRect(mask);
    std::vector<Blob> blobs;
    if (box.empty()) return blobs;
    // Kept between frames: the labelling reuses their buffers.
    thread_local cv::Mat labels, stats, centroids;
    const int count =
        cv::connectedComponentsWithStats(mask(box), labels, stats, centroids, 8, CV_32S);
    for (int label = 1; label < count; ++label) {  // 0 is the background
        const int* s = stats.ptr<int>(label);
        if (s[cv::CC_STAT_AREA] < kMinBlobArea) continue;
        blobs.push_back(
            {{centroids.at<double>(label, 0) + box.x, centroids.at<double>(label, 1) + box.y},
             s[cv::CC_STAT_AREA],
             {s[cv::CC_STAT_LEFT] + box.x, s[cv::CC_STAT_TOP] + box.y, s[cv::CC_STAT_WIDTH],
              s[cv::CC_STAT_HEIGHT]}});
    }
    std::sort(blobs.begin(), blobs.end(),
              [](const Blob& a, const Blob& b) { return a.area > b.area; });
    return blobs;
}

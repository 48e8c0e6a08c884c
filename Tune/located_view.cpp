/*
 * Runs the locator on one frame and turns what it found into a text strip inside the view. locate
 * fills the caller's hsv and mask and measures the mask; status_line words its Located, and
 * draw_status paints that line over the bottom rows.
 */
#include "Tune/located_view.h"

#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "Code/vision/locator.h"

Located locate(const cv::Mat& frame, const Band& b, cv::Mat& hsv, cv::Mat& mask)
{
    traitement(frame, hsv, mask, b.LowH, b.HighH, b.LowS, b.HighS, b.LowV, b.HighV);
    Located l;
    Position_moy(mask, &l.posX, &l.posY);
    // Has to follow traitement, which fills the mask: 3072 set pixels of 640 x 480 give 0.01,
    // shown as 1.0%.
    l.mask_share = static_cast<double>(cv::countNonZero(mask)) / static_cast<double>(mask.total());
    return l;
}

std::string status_line(const Located& current, bool built_in_finds, const std::string& exposure)
{
    char centroid[32] = "none";
    if (current.found())
        std::snprintf(centroid, sizeof centroid, "%d,%d", current.posX, current.posY);
    char line[128];
    std::snprintf(line, sizeof line, "mask %.1f%%  centroid %s  built-in band: %s",
                  100 * current.mask_share, centroid, built_in_finds ? "target" : "none");
    return exposure.empty() ? line : line + ("  " + exposure);
}

void draw_status(cv::Mat& view, const std::string& line)
{
    const int font = cv::FONT_HERSHEY_SIMPLEX;
    const double scale = 0.45;
    int baseline = 0;
    const cv::Size text = cv::getTextSize(line, font, scale, 1, &baseline);
    // The 8 spare pixels split into 4 above the text and 4 below it.
    const int strip = text.height + baseline + 8;
    cv::rectangle(view, cv::Rect(0, view.rows - strip, view.cols, strip), cv::Scalar(0, 0, 0),
                  cv::FILLED);
    cv::putText(view, line, cv::Point(4, view.rows - baseline - 4), font, scale,
                cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
}

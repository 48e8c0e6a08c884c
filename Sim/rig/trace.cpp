/*
 * Keeps a run's rows and turns them into a CSV file and a plot. add() stores each row in memory
 * and also writes it out if start_csv() has opened the file, so start_csv() has to come before the
 * first row the file should hold. write_plot() draws from the rows in memory alone and needs no
 * CSV. It stacks three panels over one shared time scale: panel() draws the axes and returns the
 * vertical scale, and series() places its points with both scales.
 */
#include "trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "fonction.h"
#include "servos.h"

namespace {

const cv::Size kPlotSize(1200, 970);
const int kLeft = 80, kRight = 1000, kLegend = 1020;
const int kFont = cv::FONT_HERSHEY_SIMPLEX;
// OpenCV takes colours as blue, green, red, so kXInk is a blue and kYInk an orange.
const cv::Scalar kInk(30, 30, 30), kGridInk(225, 225, 225), kRadiusInk(110, 110, 110);
const cv::Scalar kXInk(200, 100, 0), kYInk(0, 120, 235), kPanInk(120, 200, 120),
    kTiltInk(215, 150, 215), kCommandInk(20, 20, 20), kAgeInk(40, 40, 200);

// A linear map from values to pixels.
struct Scale {
    double lo, hi;
    int from, to;
    // lo and hi must differ. With 0 to 10 mapped to 80 to 1000, 2.5 gives 310.
    int operator()(double v) const { return cvRound(from + (v - lo) / (hi - lo) * (to - from)); }
};

// 1, 2 or 5 times a power of ten, giving about `count` ticks over `range`.
double nice_step(double range, int count)
{
    // The step is rounded up: 640 over 8 ticks gives raw 80 and power 10, and since 10, 20 and 50
    // fall short, the result is 100. range must be positive for the logarithm.
    const double raw = range / count;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

std::string number(double v)
{
    char text[32];
    // Repeated adding can leave the middle tick a hair off zero, which %g would print as a tiny
    // exponent.
    std::snprintf(text, sizeof text, "%g", std::abs(v) < 1e-9 ? 0.0 : v);
    return text;
}

void text(cv::Mat& img, const std::string& s, cv::Point at, double scale = 0.5,
          const cv::Scalar& ink = kInk, int thickness = 1)
{
    cv::putText(img, s, at, kFont, scale, ink, thickness, cv::LINE_AA);
}

void dashed(cv::Mat& img, cv::Point a, cv::Point b, const cv::Scalar& ink)
{
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Dashes of 7 pixels start every 12, the last one cut off at b. For equal points the loop
    // never runs, so the division by length is not reached.
    for (double s = 0; s < length; s += 12) {
        const double e = std::min(s + 7, length);
        const cv::Point2d d = cv::Point2d(b - a) / length;
        cv::line(img, cv::Point2d(a) + d * s, cv::Point2d(a) + d * e, ink, 1, cv::LINE_AA);
    }
}

// Axes, ticks and grid of one panel; returns its vertical scale.
Scale panel(cv::Mat& img, const Scale& t, int top, int bottom, double lo, double hi, double step,
            const std::string& title)
{
    // Pixel rows grow downward, so lo maps to the bottom and hi to the top.
    const Scale v{lo, hi, bottom, top};
    // Starts at the first multiple of step not below lo: with lo -320 and step 100 the ticks run
    // from -300 to 300. The 1e-9 keeps a tick at hi that rounding has pushed just past it.
    for (double y = std::ceil(lo / step) * step; y <= hi + 1e-9; y += step) {
        cv::line(img, {kLeft, v(y)}, {kRight, v(y)}, kGridInk);
        cv::line(img, {kLeft - 5, v(y)}, {kLeft, v(y)}, kInk);
        const std::string s = number(y);
        int base = 0;
        const cv::Size size = cv::getTextSize(s, kFont, 0.45, 1, &base);
        text(img, s, {kLeft - 9 - size.width, v(y) + size.height / 2}, 0.45);
    }
    const double tstep = nice_step(t.hi - t.lo, 10);
    for (double x = 0; x <= t.hi + 1e-9; x += tstep) {
        cv::line(img, {t(x), top}, {t(x), bottom}, kGridInk);
        cv::line(img, {t(x), bottom}, {t(x), bottom + 5}, kInk);
        const std::string s = number(x);
        int base = 0;
        const cv::Size size = cv::getTextSize(s, kFont, 0.45, 1, &base);
        text(img, s, {t(x) - size.width / 2, bottom + 20}, 0.45);
    }
    cv::rectangle(img, cv::Point(kLeft, top), cv::Point(kRight, bottom), kInk);
    text(img, title, {kLeft, top - 10}, 0.6);
    return v;
}

// One series as a polyline, broken wherever `value` gives no number.
void series(cv::Mat& img, const std::vector<TraceRow>& rows, const Scale& t, const Scale& v,
            const std::function<bool(const TraceRow&, double&)>& value, const cv::Scalar& ink,
            int thickness = 2)
{
    bool have_last = false;
    cv::Point last;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double y = 0;
        if (!value(rows[i], y)) {
            // Forgetting the last point keeps the line from being drawn straight across the gap.
            have_last = false;
            continue;
        }
        // Values beyond the panel are drawn along its edge instead of running into the
        // neighbouring panel.
        const double clipped = std::clamp(y, std::min(v.lo, v.hi), std::max(v.lo, v.hi));
        const cv::Point p(t(rows[i].time), v(clipped));
        if (have_last) {
            cv::line(img, last, p, ink, thickness, cv::LINE_AA);
        } else {
            // A dot starts each stretch, as a single row between two gaps would otherwise leave no
            // mark.
            cv::circle(img, p, thickness, ink, cv::FILLED, cv::LINE_AA);
        }
        last = p;
        have_last = true;
    }
}

void legend_entry(cv::Mat& img, int y, const std::string& label, const cv::Scalar& ink,
                  bool is_dashed = false, int thickness = 2)
{
    if (is_dashed) {
        dashed(img, {kLegend, y}, {kLegend + 30, y}, ink);
    } else {
        cv::line(img, {kLegend, y}, {kLegend + 30, y}, ink, thickness, cv::LINE_AA);
    }
    text(img, label, {kLegend + 38, y + 5}, 0.45);
}

}  // namespace

bool Trace::start_csv(const std::string& path)
{
    csv_.open(path, std::ios::out | std::ios::trunc);
    csv_ << "iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us\n";
    // Flushed before the state is checked, so a header that could not be written gives false just
    // as a failed open does.
    csv_.flush();
    return static_cast<bool>(csv_);
}

bool Trace::add(const TraceRow& r)
{
    rows_.push_back(r);
    // Without an open file the row is still kept for the plot, though the result is false.
    if (!csv_.is_open()) return false;
    // A missing age stays an empty field and missing pulses a lone comma, that is two empty
    // fields, so the row keeps its eleven columns.
    char time[32], actual[64], age[32] = "", pulses[64] = ",";
    std::snprintf(time, sizeof time, "%.3f", r.time);
    std::snprintf(actual, sizeof actual, "%.2f,%.2f", r.pan_actual, r.tilt_actual);
    if (!std::isnan(r.frame_age_ms)) std::snprintf(age, sizeof age, "%.1f", r.frame_age_ms);
    if (!std::isnan(r.pan_us)) std::snprintf(pulses, sizeof pulses, "%.1f,%.1f", r.pan_us, r.tilt_us);
    csv_ << r.iteration << ',' << time << ',';
    if (r.posX != INT_MIN) csv_ << r.posX;
    csv_ << ',';
    if (r.posY != INT_MIN) csv_ << r.posY;
    csv_ << ',' << r.pan << ',' << r.tilt << ',' << actual << ',' << age << ',' << pulses << '\n';
    // Row by row: a run that is cut short keeps what it did so far.
    csv_.flush();
    return static_cast<bool>(csv_);
}

bool Trace::write_plot(const std::string& path, cv::Size frame_size) const
{
    cv::Mat img(kPlotSize, CV_8UC3, cv::Scalar(255, 255, 255));
    const double last = rows_.empty() ? 0 : rows_.back().time;
    // At least one second wide: with no rows, or only one at time 0, Scale would otherwise divide
    // by zero.
    const Scale t{0, std::max(1.0, last), kLeft, kRight};
    const int half_w = frame_size.width / 2, half_h = frame_size.height / 2;
    // The tracker's centre circle, drawn by the overlay and used by the controller.
    const int radius = rayon_centre(frame_size.height);

    text(img, "Simulated tracking run: " + std::to_string(rows_.size()) + " iterations", {kLeft, 28},
         0.7, kInk, 2);

    // Offsets: signed pixels from the frame's centre, as the controller uses them.
    const double reach = std::max(half_w, half_h);
    // The larger half size serves both axes, so x and y share one scale. A target below the centre
    // has a positive y offset and is plotted above the zero line.
    const Scale off = panel(img, t, 80, 340, -reach, reach, nice_step(2 * reach, 8),
                            "Target offset from the frame centre (px; x right, y down)");
    dashed(img, {kLeft, off(radius)}, {kRight, off(radius)}, kRadiusInk);
    dashed(img, {kLeft, off(-radius)}, {kRight, off(-radius)}, kRadiusInk);
    // A centroid coordinate as an offset from the centre; none without a target.
    const auto offset = [](int TraceRow::*pos, int half) {
        // The pointer to member picks the field, so one lambda serves both coordinates; in a frame
        // 640 wide, posX 400 becomes 80.
        return [pos, half](const TraceRow& r, double& y) {
            if (r.*pos == INT_MIN) return false;
            y = r.*pos - half;
            return true;
        };
    };
    series(img, rows_, t, off, offset(&TraceRow::posX, half_w), kXInk);
    series(img, rows_, t, off, offset(&TraceRow::posY, half_h), kYInk);
    legend_entry(img, 100, "x offset", kXInk);
    legend_entry(img, 125, "y offset", kYInk);
    legend_entry(img, 150, "+-" + std::to_string(radius) + " px:", kRadiusInk, true);
    text(img, "centre circle", {kLegend + 38, 172}, 0.45);
    text(img, "gaps: no target", {kLegend, 205}, 0.45);

    const Scale deg = panel(img, t, 410, 670, SERVO_MIN_ANGLE, SERVO_MAX_ANGLE, 10, "Servo angles (deg)");
    // The member's type is left to deduction because pan and tilt are integers while the actual
    // angles are floating point.
    const auto angle = [](auto TraceRow::*servo) {
        return [servo](const TraceRow& r, double& y) {
            y = r.*servo;
            return true;
        };
    };
    // Where the servos stood, wide, under what the board was told, thin:
    // the gap between the two is the servos' lag.
    series(img, rows_, t, deg, angle(&TraceRow::pan_actual), kPanInk, 5);
    series(img, rows_, t, deg, angle(&TraceRow::tilt_actual), kTiltInk, 5);
    series(img, rows_, t, deg, angle(&TraceRow::pan), kCommandInk, 1);
    series(img, rows_, t, deg, angle(&TraceRow::tilt), kCommandInk, 1);
    legend_entry(img, 430, "pan", kPanInk, false, 5);
    legend_entry(img, 455, "tilt", kTiltInk, false, 5);
    legend_entry(img, 480, "commanded", kCommandInk, false, 1);

    double oldest = 100;
    for (const TraceRow& r : rows_)
        if (!std::isnan(r.frame_age_ms)) oldest = std::max(oldest, r.frame_age_ms);
    // With a count of 1, nice_step() rounds the oldest age up to a round top: 130 gives 200, with
    // ticks every 50. Starting from 100 keeps the axis from collapsing when no row has an age.
    const double age_top = nice_step(oldest, 1);
    const Scale ms = panel(img, t, 740, 900, 0, age_top, nice_step(age_top, 4),
                           "Age of the frame used, when the loop took it (ms)");
    const auto age = [](const TraceRow& r, double& y) {
        // series() ignores y when the result is false, so a NaN set here is never clamped or
        // drawn.
        y = r.frame_age_ms;
        return !std::isnan(y);
    };
    series(img, rows_, t, ms, age, kAgeInk);
    legend_entry(img, 760, "frame age", kAgeInk);

    const std::string axis = "time (s)";
    int base = 0;
    const cv::Size size = cv::getTextSize(axis, kFont, 0.55, 1, &base);
    text(img, axis, {(kLeft + kRight - size.width) / 2, 950}, 0.55);

    // imwrite() throws when no encoder fits the path's extension; the caller gets false for that
    // too.
    try {
        return cv::imwrite(path, img);
    } catch (const cv::Exception&) {
        return false;
    }
}

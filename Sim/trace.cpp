#include "Sim/trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Board/servos.h"
#include "Code/vision/ring.h"

namespace {

const cv::Size kPlotSize(1200, 970);
const int kLeft = 80, kRight = 1000, kLegend = 1020;
const int kFont = cv::FONT_HERSHEY_SIMPLEX;
const cv::Scalar kInk(30, 30, 30), kGridInk(225, 225, 225), kRadiusInk(110, 110, 110);
const cv::Scalar kXInk(200, 100, 0), kYInk(0, 120, 235), kPanInk(120, 200, 120),
    kTiltInk(215, 150, 215), kCommandInk(20, 20, 20), kAgeInk(40, 40, 200);

// A linear map from values to pixels.
struct Scale {
    double lo, hi;
    int from, to;
    int operator()(double v) const { return cvRound(from + (v - lo) / (hi - lo) * (to - from)); }
};

// 1, 2 or 5 times a power of ten, giving about `count` ticks over `range`.
double nice_step(double range, int count)
{
    const double raw = range / count;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

std::string number(double v)
{
    char text[32];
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
    const Scale v{lo, hi, bottom, top};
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
            have_last = false;
            continue;
        }
        const double clipped = std::clamp(y, std::min(v.lo, v.hi), std::max(v.lo, v.hi));
        const cv::Point p(t(rows[i].time), v(clipped));
        if (have_last) {
            cv::line(img, last, p, ink, thickness, cv::LINE_AA);
        } else {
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

// A number with `format`, or nothing when it is unknown.
std::string cell(const char* format, double v)
{
    if (std::isnan(v)) return "";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string position(int v) { return v == INT_MIN ? "" : std::to_string(v); }

std::string csv_row(const TraceRow& r)
{
    return std::to_string(r.iteration) + ',' + cell("%.3f", r.time) + ',' + position(r.posX) + ','
           + position(r.posY) + ',' + std::to_string(r.pan) + ',' + std::to_string(r.tilt) + ','
           + cell("%.2f", r.pan_actual) + ',' + cell("%.2f", r.tilt_actual) + ','
           + cell("%.1f", r.frame_age_ms) + ',' + cell("%.1f", r.pan_us) + ','
           + cell("%.1f", r.tilt_us) + '\n';
}

}  // namespace

Trace::~Trace()
{
    if (csv_ >= 0) close(csv_);
}

bool Trace::start_csv(const std::string& path)
{
    if (csv_ >= 0) close(csv_);
    csv_length_ = 0;
    csv_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (csv_ < 0) return false;
    return append(
        "iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us\n");
}

bool Trace::add(const TraceRow& r)
{
    rows_.push_back(r);
    if (csv_ < 0) return false;
    // Straight to the file, no buffer between: a run that is cut short
    // keeps what it did so far.
    return append(csv_row(r));
}

bool Trace::append(const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(csv_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // A full disk may have taken part of the row: the file ends
            // with the last whole one, for whoever reads it.
            const int failure = errno;
            if (ftruncate(csv_, csv_length_) != 0) {
                // Then the file stays as the disk left it.
            }
            close(csv_);
            csv_ = -1;
            errno = failure;
            return false;
        }
    }
    csv_length_ += static_cast<off_t>(text.size());
    return true;
}

bool Trace::write_plot(const std::string& path, cv::Size frame_size) const
{
    cv::Mat img(kPlotSize, CV_8UC3, cv::Scalar(255, 255, 255));
    const double last = rows_.empty() ? 0 : rows_.back().time;
    const Scale t{0, std::max(1.0, last), kLeft, kRight};
    const int half_w = frame_size.width / 2, half_h = frame_size.height / 2;
    // The tracker's centre circle, drawn by the overlay and used by the controller.
    const int radius = rayon_centre(frame_size.height);

    text(img, "Simulated tracking run: " + std::to_string(rows_.size()) + " iterations",
         {kLeft, 28}, 0.7, kInk, 2);

    // Offsets: signed pixels from the frame's centre, as the controller uses them.
    const double reach = std::max(half_w, half_h);
    const Scale off = panel(img, t, 80, 340, -reach, reach, nice_step(2 * reach, 8),
                            "Target offset from the frame centre (px; x right, y down)");
    dashed(img, {kLeft, off(radius)}, {kRight, off(radius)}, kRadiusInk);
    dashed(img, {kLeft, off(-radius)}, {kRight, off(-radius)}, kRadiusInk);
    // A centroid coordinate as an offset from the centre; none without a target.
    const auto offset = [](int TraceRow::*pos, int half) {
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

    const Scale deg =
        panel(img, t, 410, 670, SERVO_MIN_ANGLE, SERVO_MAX_ANGLE, 10, "Servo angles (deg)");
    const auto angle = [](auto TraceRow::*servo) {
        return [servo](const TraceRow& r, double& y) {
            y = r.*servo;
            return !std::isnan(y);
        };
    };
    const bool servos_unseen =
        !rows_.empty() && std::all_of(rows_.begin(), rows_.end(), [](const TraceRow& r) {
            return std::isnan(r.pan_actual);
        });
    if (!servos_unseen) {
        // Where the servos stood, wide, under what the board was told, thin:
        // the gap between the two is the servos' lag.
        series(img, rows_, t, deg, angle(&TraceRow::pan_actual), kPanInk, 5);
        series(img, rows_, t, deg, angle(&TraceRow::tilt_actual), kTiltInk, 5);
        series(img, rows_, t, deg, angle(&TraceRow::pan), kCommandInk, 1);
        series(img, rows_, t, deg, angle(&TraceRow::tilt), kCommandInk, 1);
        legend_entry(img, 430, "pan", kPanInk, false, 5);
        legend_entry(img, 455, "tilt", kTiltInk, false, 5);
        legend_entry(img, 480, "commanded", kCommandInk, false, 1);
    } else {
        // A board the simulator cannot see into: only what it was told,
        // each servo in its own colour.
        series(img, rows_, t, deg, angle(&TraceRow::pan), kPanInk);
        series(img, rows_, t, deg, angle(&TraceRow::tilt), kTiltInk);
        legend_entry(img, 430, "pan commanded", kPanInk);
        legend_entry(img, 455, "tilt commanded", kTiltInk);
        text(img, "servos not seen", {kLegend, 488}, 0.45);
    }

    double oldest = 100;
    for (const TraceRow& r : rows_)
        if (!std::isnan(r.frame_age_ms)) oldest = std::max(oldest, r.frame_age_ms);
    const double age_top = nice_step(oldest, 1);
    const Scale ms = panel(img, t, 740, 900, 0, age_top, nice_step(age_top, 4),
                           "Age of the frame used, when the loop took it (ms)");
    const auto age = [](const TraceRow& r, double& y) {
        y = r.frame_age_ms;
        return !std::isnan(y);
    };
    series(img, rows_, t, ms, age, kAgeInk);
    legend_entry(img, 760, "frame age", kAgeInk);

    const std::string axis = "time (s)";
    int base = 0;
    const cv::Size size = cv::getTextSize(axis, kFont, 0.55, 1, &base);
    text(img, axis, {(kLeft + kRight - size.width) / 2, 950}, 0.55);

    try {
        return cv::imwrite(path, img);
    } catch (const cv::Exception&) {
        return false;
    }
}

/*
 * Reads a CSV trace into rows, finding cells by the header's column names, and offers a median and
 * a line count for checks on a run. Empty cells become NaN: an empty posX marks a row as not seen,
 * and rows without a frame age stay out of the median.
 */
#include "tests/support/sim_trace.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) f.push_back(cell);
    // getline gives no cell after a trailing comma: "1,2," yields two, and the empty third is
    // added here.
    if (!line.empty() && line.back() == ',') f.emplace_back();
    return f;
}

double number(const std::string& cell)
{
    return cell.empty() ? std::numeric_limits<double>::quiet_NaN() : std::stod(cell);
}

}  // namespace

std::vector<TraceLine> read_trace(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::map<std::string, std::size_t> column;
    const std::vector<std::string> names = cells(line);
    for (std::size_t i = 0; i < names.size(); ++i) column[names[i]] = i;

    std::vector<TraceLine> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = cells(line);
        // Skips a row whose cell count differs from the header's, such as one only partly written.
        if (f.size() != names.size()) continue;
        const auto at = [&](const char* name) { return number(f.at(column.at(name))); };
        TraceLine r{};
        r.iteration = static_cast<int>(at("iteration"));
        r.time_s = at("time_s");
        r.seen = !std::isnan(at("posX"));
        // A posX of 350 gives dx 30. Unseen rows hold 0, so `seen` must be checked first.
        r.dx = r.seen ? at("posX") - 320 : 0;
        r.dy = r.seen ? at("posY") - 240 : 0;
        r.pan = static_cast<int>(at("pan"));
        r.tilt = static_cast<int>(at("tilt"));
        r.pan_actual = at("pan_actual");
        r.tilt_actual = at("tilt_actual");
        r.frame_age_ms = at("frame_age_ms");
        r.pan_us = at("pan_us");
        r.tilt_us = at("tilt_us");
        rows.push_back(r);
    }
    return rows;
}

double median_frame_age_ms(const std::vector<TraceLine>& rows)
{
    std::vector<double> ages;
    for (const TraceLine& r : rows)
        if (!std::isnan(r.frame_age_ms)) ages.push_back(r.frame_age_ms);
    if (ages.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
    // For an even count this is the upper middle value: 10, 20, 30, 40 gives 30.
    return ages[ages.size() / 2];
}

std::size_t lines_in(const std::string& path)
{
    std::ifstream in(path);
    // Counts line feeds, so an unfinished last line is left out and a missing file gives 0.
    return static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

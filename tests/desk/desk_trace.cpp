/*
 * Parses the desk's CSV trace into rows and steers a running desk by signals. Reading keeps no
 * state between calls: the whole file is opened and parsed afresh each time, so a test can poll it
 * while the desk still writes. The watch knows nothing of the trace; what it waits for comes from
 * its callbacks alone.
 */
#include "tests/desk/desk_trace.h"

#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>

namespace desk_test {

namespace {

std::vector<std::string> cells_of(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string c; std::getline(in, c, ',');) cells.push_back(c);
    // getline gives no cell after a final comma: "1,2," would yield two cells, not three, and a
    // row whose last column is empty would fail the count against the header.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

}  // namespace

std::vector<Row> read_trace(const std::string& path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::map<std::string, std::size_t> column;
    const std::vector<std::string> names = cells_of(line);
    for (std::size_t i = 0; i < names.size(); ++i) column[names[i]] = i;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no newline yet
        const std::vector<std::string> f = cells_of(line);
        // Also keeps the column indexes taken from the header within f.
        if (f.size() != names.size()) continue;
        const auto cell = [&](const char* name) -> std::string {
            const auto at = column.find(name);
            return at == column.end() ? std::string() : f[at->second];
        };
        const auto number = [&](const char* name) -> std::optional<double> {
            const std::string c = cell(name);
            if (c.empty()) return std::nullopt;
            return std::stod(c);
        };
        // The times, angles and messages must be filled in; the other columns may be empty or
        // absent.
        Row r{*number("time_s"),
              *number("target_pan"),
              *number("target_tilt"),
              *number("pan"),
              *number("tilt"),
              number("err_x_px"),
              number("err_y_px"),
              cell("seen") == "1",
              std::stol(cell("messages")),
              number("distractor_x_px"),
              number("distractor_y_px"),
              number("target_radius_px").value_or(0),
              number("visible_share").value_or(1),
              number("events_s")};
        rows.push_back(r);
    }
    return rows;
}

void watch_desk_run(support::Process& desk, const std::function<bool()>& cue,
                    const std::function<bool()>& done, double timeout_s)
{
    // Without a cue the run counts as cued from the start, so done is asked at the first poll.
    bool cued = !cue;
    support::eventually(
        [&] {
            if (!desk.running()) return true;
            if (!cued && cue()) {
                kill(desk.pid(), SIGUSR1);
                cued = true;
            }
            return cued && done();
        },
        timeout_s);
    // Does not wait for the exit; that is left to the caller.
    kill(desk.pid(), SIGTERM);
}

}  // namespace desk_test

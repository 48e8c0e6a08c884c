#include "tests/desk/desk_trace.h"

#include <fstream>
#include <sstream>

namespace desk_test {

std::vector<Row> read_trace(const std::string& path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no newline yet
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        // The desk's columns first; later ones (the exposure, ...) are not read here.
        if (f.size() < 9) continue;
        Row r{std::stod(f[0]),
              std::stod(f[1]),
              std::stod(f[2]),
              std::stod(f[3]),
              std::stod(f[4]),
              {},
              {},
              f[7] == "1",
              std::stol(f[8])};
        if (!f[5].empty()) r.err_x = std::stod(f[5]);
        if (!f[6].empty()) r.err_y = std::stod(f[6]);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace desk_test

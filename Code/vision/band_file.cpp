/*
 * Turns a band into one line of text and back. Reading goes through two gates, first the shape of
 * the text and then the range and order of the bounds, so a band is returned only when both pass.
 * Writing checks neither.
 */
#include "Code/vision/band_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Common/small_file.h"

std::string band_line(const Band& b)
{
    std::ostringstream s;
    s << b.LowH << ' ' << b.HighH << ' ' << b.LowS << ' ' << b.HighS << ' ' << b.LowV << ' '
      << b.HighV;
    return s.str();
}

namespace {

// Whether each bound lies on its scale and each low bound is no higher than
// its high one.
bool plausible(const Band& b, std::string& error)
{
    // Same order as the line's words, so the message counts from 1: a HighH of 200 reads "bound 2
    // is 200, not 0 to 179".
    const int tops[] = {kHueTop, kHueTop, 255, 255, 255, 255};
    const int values[] = {b.LowH, b.HighH, b.LowS, b.HighS, b.LowV, b.HighV};
    for (int i = 0; i < 6; ++i)
        if (values[i] < 0 || values[i] > tops[i]) {
            error = "bound " + std::to_string(i + 1) + " is " + std::to_string(values[i])
                    + ", not 0 to " + std::to_string(tops[i]);
            return false;
        }
    // Equal bounds pass, but a hue range wrapping through 0, such as 170 to 10, is refused.
    if (b.LowH > b.HighH || b.LowS > b.HighS || b.LowV > b.HighV) {
        error = "a low bound is above its high bound";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Band> read_band_file(const std::string& path, std::string& error)
{
    // The line is under 40 bytes: a file a hundred times longer is no band.
    const std::optional<std::string> text = read_small_file(path, 4096, error);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line, more;
    std::getline(in, line);
    std::istringstream words(line);
    Band b{};
    std::string rest;
    // The leftover checks catch a seventh word, a fraction such as 255.5 (".5" remains) and text
    // on later lines; trailing blanks pass.
    if (!(words >> b.LowH >> b.HighH >> b.LowS >> b.HighS >> b.LowV >> b.HighV) || (words >> rest)
        || (in >> more)) {
        error = "not one line of six whole numbers, LowH HighH LowS HighS LowV HighV";
        return std::nullopt;
    }
    if (!plausible(b, error)) return std::nullopt;
    return b;
}

bool write_band_file(const std::string& path, const Band& band, std::string& error)
{
    std::ofstream out(path);
    out << band_line(band) << '\n';
    // Pushes the buffered line out so that a failed write, like a failed open, shows in the check
    // below.
    out.flush();
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

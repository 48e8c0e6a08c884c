#include "Common/calibration_file.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "Common/file_replacer.h"
#include "Common/small_file.h"

std::string default_calibration_path()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        base = std::string(home) + "/.config";
    else
        return "";
    return base + "/orvisto/follow.conf";
}

namespace {

bool read_sign(const std::string& text, int& sign)
{
    if (text == "1" || text == "+1")
        sign = +1;
    else if (text == "-1")
        sign = -1;
    else
        return false;
    return true;
}

}  // namespace

std::optional<Wiring> read_calibration(const std::string& path, std::string& error)
{
    // A calibration is a few hundred bytes.
    const std::optional<std::string> text = read_small_file(path, 4096, error);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::map<std::string, std::string> values;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key, value, more;
        if (!(words >> key >> value) || (words >> more)) {
            error = "line " + std::to_string(number) + " is not \"key value\"";
            return std::nullopt;
        }
        values[key] = value;
    }
    Wiring w;
    const char* keys[] = {"swapped", "pan_sign", "tilt_sign", "degrees_per_pixel"};
    for (const char* key : keys)
        if (!values.count(key)) {
            error = std::string("no ") + key;
            return std::nullopt;
        }
    const std::string& swapped = values["swapped"];
    if (swapped != "yes" && swapped != "no") {
        error = "swapped is \"" + swapped + "\", not yes or no";
        return std::nullopt;
    }
    w.swapped = swapped == "yes";
    if (!read_sign(values["pan_sign"], w.pan_sign)
        || !read_sign(values["tilt_sign"], w.tilt_sign)) {
        error = "a sign is neither 1 nor -1";
        return std::nullopt;
    }
    char* end = nullptr;
    const std::string& dpp = values["degrees_per_pixel"];
    w.degrees_per_pixel = std::strtod(dpp.c_str(), &end);
    // A pixel of 0.001 to 1 degree: fields of view from under a degree to
    // most of a half turn at the frame sizes a webcam gives.
    if (end == dpp.c_str() || *end != '\0'
        || !(w.degrees_per_pixel >= 0.001 && w.degrees_per_pixel <= 1)) {
        error = "degrees_per_pixel is \"" + dpp + "\", not a number from 0.001 to 1";
        return std::nullopt;
    }
    return w;
}

CalibrationLookup look_up_calibration(const std::string& path, bool named)
{
    CalibrationLookup found;
    std::error_code ec;
    // A path that cannot be looked at (a folder on the way that may not be
    // read) is there as far as the run can tell, and its reading says why.
    found.there = named || std::filesystem::exists(path, ec) || ec;
    if (found.there) found.wiring = read_calibration(path, found.error);
    return found;
}

bool write_calibration(const std::string& path, const Wiring& w, std::string& error)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    std::ostringstream text;
    text << "# orvisto-follow calibration\n"
         << "swapped " << (w.swapped ? "yes" : "no") << "\n"
         << "pan_sign " << w.pan_sign << "\n"
         << "tilt_sign " << w.tilt_sign << "\n"
         << "degrees_per_pixel " << w.degrees_per_pixel << "\n";
    // Replaced whole: a failed write leaves the last calibration as it was.
    const std::string bytes = text.str();
    const int failure = FileReplacer(path).replace(bytes.data(), bytes.size());
    if (failure != 0) error = std::strerror(failure);
    return failure == 0;
}

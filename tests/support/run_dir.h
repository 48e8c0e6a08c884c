// Fresh run folders for the programs under test.
#pragma once

#include <string>

namespace support {

// A path inside the build (run) folder, such as build_path("Orvisto").
std::string build_path(const std::string& name);

// An empty temporary folder, removed at the end; with_assets copies the
// built "Stock SFML" folder (button, font, sound) into it.
class RunDir {
public:
    explicit RunDir(bool with_assets = true);
    ~RunDir();
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes an OpenAL Soft configuration into `folder` that sends all sound to
// the wave file `wav`; returns the configuration's path for ALSOFT_CONF.
std::string wave_sound_config(const std::string& folder, const std::string& wav);
// Largest absolute 16-bit sample in a wave file (0 when silent or absent).
int wave_peak(const std::string& wav);

}  // namespace support

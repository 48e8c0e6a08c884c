#include "tests/support/run_dir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace support {

std::string build_path(const std::string& name)
{
    return std::string(ORVISTO_BUILD_DIR) + "/" + name;
}

RunDir::RunDir(bool with_assets)
{
    char name[] = "/tmp/orvisto-run-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    if (with_assets) {
        // The three assets only: a built folder that was run in also holds
        // the last frame file.
        fs::create_directory(file("Stock SFML"));
        for (const char* asset : {"button.png", "arial.ttf", "Aye Sir.ogg"})
            fs::copy_file(build_path("Stock SFML/") + asset, file("Stock SFML/") + asset);
    }
}

RunDir::~RunDir()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string wave_sound_config(const std::string& folder, const std::string& wav)
{
    const std::string conf = folder + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = mono\n"
                        << "[wave]\nfile = " << wav << "\n";
    return conf;
}

int wave_peak(const std::string& wav)
{
    const std::string bytes = read_file(wav);
    // Walk the RIFF chunks to "data"; the writer may not have set its size
    // yet, so the samples run to the end of the file.
    std::size_t at = 12;
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += 8 + size;
    }
    int peak = 0;
    for (std::size_t i = at + 8; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

}  // namespace support

// The tracker reads its assets from, and writes its frame file to, "Stock
// SFML" in the folder it is started from.
#include <unistd.h>

#include <climits>
#include <string>

#include "Doctor/checks.h"

namespace {

const char* const kAssetFolder = "Stock SFML";
const char* const kAssets[] = {"button.png", "arial.ttf", "Aye Sir.ogg"};

std::string working_directory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

}  // namespace

void check_run_folder(Findings& findings)
{
    const std::string here = working_directory();
    const std::string fix = ": start Orvisto and the doctor from the run folder (cd build)";
    for (const char* asset : kAssets) {
        const std::string path = std::string(kAssetFolder) + "/" + asset;
        if (access(path.c_str(), R_OK) != 0) {
            findings.problem("\"" + path + "\" is missing from " + here + fix);
            return;
        }
    }
    if (access(kAssetFolder, W_OK) != 0) {
        findings.problem(std::string("\"") + kAssetFolder + "\" in " + here
                         + " is not writable, and the tracker writes its frame file there");
        return;
    }
    findings.ok(here + " holds \"Stock SFML\" and its three assets");
}

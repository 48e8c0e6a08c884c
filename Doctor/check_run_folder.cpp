// The tracker reads its assets from, and writes its frame file to, "Stock
// SFML" in the folder it is started from.
#include <unistd.h>

#include <climits>
#include <string>

#include "Doctor/checks.h"
#include "Doctor/run_folder_probe.h"

namespace {

const char* const kAssetFolder = "Stock SFML";
const char* const kAssets[] = {"button.png", "arial.ttf", "Aye Sir.ogg"};
const char* const kFrameFile = "temp.jpg";

std::string working_directory()
{
    // getcwd() gives null when it fails, for instance in a deleted folder, and "." is used
    // instead. The result only words the messages; the files are looked up by relative path.
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

}  // namespace

void check_run_folder(Findings& findings)
{
    const std::string here = working_directory();
    const std::string fix = ": start Orvisto and the doctor from the run folder (cd build)";
    // The first unreadable asset ends the check: in the wrong folder all three would be missing,
    // and one line with the remedy is enough.
    for (const char* asset : kAssets) {
        const std::string path = std::string(kAssetFolder) + "/" + asset;
        if (access(path.c_str(), R_OK) != 0) {
            findings.problem("\"" + path + "\" is missing from " + here + fix);
            return;
        }
    }
    // An empty string means no fault. The frame file is probed only once the assets were found, so
    // a wrong folder is not reported as a write fault.
    const std::string fault = frame_file_fault(kAssetFolder, kFrameFile);
    if (!fault.empty()) {
        findings.problem(std::string("the tracker cannot write its frame file \"") + kAssetFolder
                         + "/" + kFrameFile + "\" in " + here + ": " + fault);
        return;
    }
    findings.ok(here
                + " holds \"Stock SFML\" and its three assets, and the frame file can be "
                  "written there");
}

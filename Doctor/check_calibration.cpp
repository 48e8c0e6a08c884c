// The follower's calibration: without one it takes the default wiring, and
// one that it cannot read stops it.
#include <cstdio>

#include "Common/calibration_file.h"
#include "Common/wiring.h"
#include "Doctor/checks.h"
#include "Doctor/installation.h"

namespace {

// Gives the signs as plain integers and the scale to four significant digits, so 0.061728 reads
// 0.06173.
std::string wiring_text(const Wiring& w)
{
    char text[160];
    std::snprintf(
        text, sizeof text, "pan and tilt %s, pan_sign %d, tilt_sign %d, %.4g degree a pixel",
        w.swapped ? "swapped" : "not swapped", w.pan_sign, w.tilt_sign, w.degrees_per_pixel);
    return text;
}

}  // namespace

void check_calibration(Findings& findings)
{
    const std::string calibrate = follow_command(this_installation()) + " --calibrate";
    // The wiring of default_wiring, in the words of the README's wiring.
    char fallback[300];
    // The text takes about 250 of the 300 bytes; snprintf would cut a longer one short without an
    // error, so wording added here needs a larger buffer.
    std::snprintf(fallback, sizeof fallback,
                  "it takes the default wiring, where raising the angle of the pan servo (pin "
                  "D9) turns the camera left and the target moves right in the picture, and "
                  "raising the tilt servo's (pin D10) turns it down and the target moves up, with "
                  "a %.0f degree field of view",
                  kDefaultFieldOfView);
    const std::string path = default_calibration_path();
    // With no place for a calibration there is nothing to look up. This is a note, not a problem,
    // because the follower still runs on its default wiring.
    if (path.empty()) {
        findings.note(std::string("orvisto-follow has ") + kNoCalibrationPlace + "; " + fallback);
        return;
    }
    const CalibrationLookup found = look_up_calibration(path, false);
    // Absence is settled before readability: a missing file only earns a note, while one that is
    // there without a usable wiring is a problem.
    if (!found.there) {
        findings.note("orvisto-follow has no calibration at " + path + ": " + fallback
                      + "; with the target in view, " + calibrate + " learns the mount's wiring");
        return;
    }
    if (!found.wiring) {
        findings.problem("orvisto-follow's calibration " + path + " is unusable (" + found.error
                         + ") and stops it: mend or remove it, or with the target in view run "
                         + calibrate);
        return;
    }
    // Only here is found.wiring known to hold a value, so the dereference must stay below both
    // returns.
    findings.ok("orvisto-follow's calibration " + path + ": " + wiring_text(*found.wiring));
}

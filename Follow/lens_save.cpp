/*
 * Turns the run's learned wiring, if there is one, into a calibration file and an exit status,
 * with errors and the nothing-learned notice on stderr and success on stdout.
 */
#include "Follow/lens_save.h"

#include <cstdio>

#include "Common/calibration_file.h"

int save_learned_lens(const std::optional<Wiring>& learned, const std::string& path)
{
    if (!learned) {
        std::fprintf(stderr,
                     "orvisto-follow: no lens learned (it learns from turns toward a still "
                     "target); nothing written to %s\n",
                     path.c_str());
        // Learning nothing is no failure, and whatever stands at path stays untouched.
        return 0;
    }
    std::string error;
    if (!write_calibration(path, *learned, error)) {
        std::fprintf(stderr, "orvisto-follow: cannot write the calibration %s: %s\n", path.c_str(),
                     error.c_str());
        return 1;
    }
    std::printf("lens: degrees_per_pixel %.4f written to %s\n", learned->degrees_per_pixel,
                path.c_str());
    return 0;
}

// orvisto-tune: shows what the tracker's locator sees in a camera's or a
// recording's frames, lets the band be tuned with sliders or taught with a
// click, and prints the band at the end. --check answers headless.
#include "Common/camera_lock.h"
#include "Common/display_check.h"
#include "Tune/check.h"
#include "Tune/lock.h"
#include "Tune/sim_source.h"
#include "Tune/tune_options.h"
#include "Tune/tuner.h"

int main(int argc, char** argv)
{
    TuneOptions options;
    const option_table::Parse line = parse_options(argc, argv, options);
    if (line.outcome != option_table::Outcome::run)
        return option_table::answer(line, "orvisto-tune",
                                    tune_usage(argc > 0 ? argv[0] : "orvisto-tune"));

    switch (options.mode) {
    case TuneOptions::Mode::check:
        return run_check(options.source);
    case TuneOptions::Mode::lock:
        return run_lock(options.source);
    case TuneOptions::Mode::unlock:
        return run_unlock(options.source);
    case TuneOptions::Mode::tune:
        break;
    }
    if (!display_available()) return 1;
    return run_tuner({tune_opener(options.source), describe(options.source), options.faces,
                      camera_device_of(options.source), options.save_band});
}

/*
 * Reads the command line in two stages. The handlers in kOptions write into the caller's
 * TuneOptions through a TuneLine and only note a second source; parse_options then judges the
 * combinations, once the whole line has been read. The same table also supplies the option list in
 * the usage text.
 */
#include "Tune/tune_options.h"

#include <string>

namespace {

// The options so far; one source only, be it a camera, a recording or --sim.
struct TuneLine {
    // A reference, so handlers change the caller's options directly; after an error these may be
    // partly filled.
    TuneOptions& options;
    bool source_given = false;
    const char* second_source = nullptr;  // the first option that gave another
};

// Whether the option gives the line's first source; a second one is noted.
bool first_source(TuneLine& line, const char* option)
{
    // Leaves source_given alone: the caller sets it when it takes the source. Only the first extra
    // option is kept, so "--sim --camera 2 --check f" names --camera.
    if (!line.source_given) return true;
    if (!line.second_source) line.second_source = option;
    return false;
}

void take_source(TuneLine& line, const char* option, const char* text, TuneOptions::Mode mode)
{
    if (!first_source(line, option)) return;
    line.options.source = source_named(text);
    // Only check is written. --camera passes tune, and storing that would undo a --lock given
    // before it.
    if (mode == TuneOptions::Mode::check) line.options.mode = mode;
    line.source_given = true;
}

const option_table::Table<TuneLine> kOptions = {
    {"--camera", "SOURCE",
     "a camera number (default 1, the tracker's camera; 0 is the\n"
     "first that captures video), a camera's device (/dev/video2,\n"
     "/dev/v4l/by-id/...), a video file or an image sequence\n"
     "(\"f/%04d.png\")",
     [](TuneLine& l, const char* v, std::string&) {
         take_source(l, "--camera", v, TuneOptions::Mode::tune);
         return true;
     }},
    {"--sim", nullptr, "the simulated mount's camera, at rest",
     [](TuneLine& l, const char*, std::string&) {
         // Returns true although the source is refused: the note in second_source becomes the
         // error after parsing.
         if (!first_source(l, "--sim")) return true;
         l.options.source.kind = Source::Kind::sim;
         l.source_given = true;
         return true;
     }},
    {"--faces", nullptr, "also run the face detector, in the window \"result\"",
     [](TuneLine& l, const char*, std::string&) { return l.options.faces = true; }},
    {"--save-band", "FILE",
     "also write the band at the end into FILE, one line\n"
     "\"LowH HighH LowS HighS LowV HighV\" (orvisto-follow --band)",
     [](TuneLine& l, const char* v, std::string&) {
         // An empty FILE counts as none given, since later tests look at empty().
         l.options.save_band = v;
         return true;
     }},
    {"--check", "SOURCE",
     "no windows: in how many frames of a video file or image\n"
     "sequence the tracker's band finds a target, and where",
     [](TuneLine& l, const char* v, std::string&) {
         take_source(l, "--check", v, TuneOptions::Mode::check);
         return true;
     }},
    {"--lock", nullptr,
     "no windows: let the camera's auto exposure and white balance\n"
     "settle, then fix them there (they stay until it is unplugged)",
     [](TuneLine& l, const char*, std::string&) {
         // The source is not touched, so --lock alone works on the default camera 1.
         l.options.mode = TuneOptions::Mode::lock;
         return true;
     }},
    {"--unlock", nullptr, "no windows: turn them back to automatic",
     [](TuneLine& l, const char*, std::string&) {
         l.options.mode = TuneOptions::Mode::unlock;
         return true;
     }},
    {"--help", nullptr, "this text", [](TuneLine&, const char*, std::string&) { return true; },
     true},
};

}  // namespace

std::string tune_usage(const char* program)
{
    const std::string p = program;
    return "usage: " + p
           + " [--camera SOURCE | --sim] [--faces] [--save-band FILE]\n"
             "       "
           + p
           + " --check SOURCE\n"
             "       "
           + p + " [--camera SOURCE] --lock | --unlock\n" + option_table::usage_lines(kOptions, 15)
           + "Left click on the target in \"Camera\" teaches its colour, right click widens\n"
             "the band to a further spot; a key or closing a window ends, printing the band.\n";
}

option_table::Parse parse_options(int argc, char** argv, TuneOptions& options)
{
    TuneLine line{options};
    option_table::Parse read = option_table::parse(kOptions, argc, argv, line);
    if (read.outcome != option_table::Outcome::run) return read;
    // Tested before the modes: the refused source was never stored, so the options describe only
    // the first one.
    if (line.second_source)
        return option_table::wrong_line(std::string(line.second_source)
                                        + " is a second source: "
                                          "give a camera, a recording or --sim");
    // The check reads recordings only, and opens no window to detect faces
    // in; the lock works on a camera's own controls.
    const TuneOptions::Mode mode = options.mode;
    const bool check = mode == TuneOptions::Mode::check;
    const bool lock = mode == TuneOptions::Mode::lock || mode == TuneOptions::Mode::unlock;
    // Used only where check or lock holds, so the "--unlock" it gets in a tuning session is never
    // shown.
    const std::string name = check                             ? "--check"
                             : mode == TuneOptions::Mode::lock ? "--lock"
                                                               : "--unlock";
    if ((check || lock) && !options.save_band.empty())
        return option_table::wrong_line("--save-band goes with a tuning session, not " + name);
    if ((check || lock) && options.faces)
        return option_table::wrong_line("--faces opens a window, and " + name + " opens none");
    // A short all-digit name is a camera number to source_named, so "--check 2" ends here even if
    // a file is called 2.
    if (check && options.source.kind != Source::Kind::file)
        return option_table::wrong_line("--check reads a video file or an image sequence, "
                                        "not a camera");
    // --camera takes recordings too, so its source can be a file here; --sim with --lock is turned
    // away by the same test.
    if (lock && options.source.kind != Source::Kind::camera)
        return option_table::wrong_line(name + " works on a camera, not on a recording or --sim");
    return read;
}

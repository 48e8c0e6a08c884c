#include "Tune/tune_options.h"

#include <cstdio>
#include <string>

#include "Common/option_table.h"

namespace {

// The options so far; one source only, be it a camera, a recording or --sim.
struct TuneLine {
    TuneOptions& options;
    bool source_given = false;
};

bool take_source(TuneLine& line, const char* text, TuneOptions::Mode mode)
{
    if (line.source_given) return false;
    line.options.source = source_named(text);
    if (mode == TuneOptions::Mode::check) line.options.mode = mode;
    line.source_given = true;
    return true;
}

const option_table::Table<TuneLine> kOptions = {
    {"--camera", "SOURCE",
     "a camera number (default 1, the tracker's camera; 0 is the\n"
     "first that captures video), a camera's device (/dev/video2,\n"
     "/dev/v4l/by-id/...), a video file or an image sequence\n"
     "(\"f/%04d.png\")",
     [](TuneLine& l, const char* v, std::string&) { return take_source(l, v, TuneOptions::Mode::tune); }},
    {"--sim", nullptr, "the simulated mount's camera, at rest",
     [](TuneLine& l, const char*, std::string&) {
         if (l.source_given) return false;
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
         l.options.save_band = v;
         return true;
     }},
    {"--check", "SOURCE",
     "no windows: in how many frames of a video file or image\n"
     "sequence the tracker's band finds a target, and where",
     [](TuneLine& l, const char* v, std::string&) { return take_source(l, v, TuneOptions::Mode::check); }},
    {"--lock", nullptr,
     "no windows: let the camera's auto exposure and white balance\n"
     "settle, then fix them there (they stay until it is unplugged)",
     [](TuneLine& l, const char*, std::string&) {
         l.options.mode = TuneOptions::Mode::lock;
         return true;
     }},
    {"--unlock", nullptr, "no windows: turn them back to automatic",
     [](TuneLine& l, const char*, std::string&) {
         l.options.mode = TuneOptions::Mode::unlock;
         return true;
     }},
    {"--help", nullptr, "this text",
     [](TuneLine& l, const char*, std::string&) {
         l.options.mode = TuneOptions::Mode::help;
         return true;
     },
     true},
};

}  // namespace

void print_usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--camera SOURCE | --sim] [--faces] [--save-band FILE]\n"
                 "       %s --check SOURCE\n"
                 "       %s [--camera SOURCE] --lock | --unlock\n"
                 "%s"
                 "Left click on the target in \"Camera\" teaches its colour, right click widens\n"
                 "the band to a further spot; a key or closing a window ends, printing the band.\n",
                 program, program, program, option_table::usage_lines(kOptions, 15).c_str());
}

bool parse_options(int argc, char** argv, TuneOptions& options)
{
    const char* program = argc > 0 ? argv[0] : "orvisto-tune";
    TuneLine line{options};
    if (option_table::parse(kOptions, argc, argv, line).outcome != option_table::Outcome::ok) {
        print_usage(stderr, program);
        return false;
    }
    if (options.mode == TuneOptions::Mode::help) return true;
    // The check reads recordings only, and opens no window to detect faces
    // in; the lock works on a camera's own controls.
    const TuneOptions::Mode mode = options.mode;
    const bool check = mode == TuneOptions::Mode::check;
    const bool lock = mode == TuneOptions::Mode::lock || mode == TuneOptions::Mode::unlock;
    if ((mode != TuneOptions::Mode::tune && !options.save_band.empty())
        || (check && (options.faces || options.source.kind != Source::Kind::file))
        || (lock && (options.faces || options.source.kind != Source::Kind::camera))) {
        print_usage(stderr, program);
        return false;
    }
    return true;
}

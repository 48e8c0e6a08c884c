/*
 * Turns the doctor's command line into a DoctorOptions and words its usage text. One table drives
 * both, so an option added there is parsed and listed alike. Each entry's function stores its
 * value, and a rule that spans two options is checked only once the whole line has been read.
 */
#include "Doctor/doctor_options.h"

namespace {

using Table = option_table::Table<DoctorOptions>;

const Table& options_table()
{
    // Built at the first call and then shared by the parser and the usage.
    static const Table table = {
        {"--board", "PATH", std::string("check this port instead of ") + kDefaultBoardPath,
         [](DoctorOptions& o, const char* v, std::string&) {
             // Stored as given; main takes an empty board as none named and falls back to
             // own_port.
             o.board = v;
             return true;
         }},
        {"--follow", nullptr,
         std::string("check what orvisto-follow needs instead: its camera, its port\n(")
             + kBoardRuleLink + ", else " + kDefaultBoardPath + ") and its calibration",
         [](DoctorOptions& o, const char*, std::string&) {
             o.checked = Checked::follower;
             return true;
         }},
        {"--publish", "PATH", "with --follow: whether orvisto-follow can make its socket PATH",
         [](DoctorOptions& o, const char* v, std::string&) {
             o.publish = v;
             return true;
         }},
        {"--help", nullptr, "this text",
         [](DoctorOptions&, const char*, std::string&) { return true; }, true},
    };
    return table;
}

}  // namespace

std::string doctor_usage(const char* program)
{
    return std::string("usage: ") + program
           + " [--follow] [--publish PATH] [--board PATH]\n"
             "Run from the run folder. Checks what Orvisto needs: the display, the run\n"
             "folder, the cameras, the board and the udev rule. Each check's findings,\n"
             "ok, note or problem (with what to do), come first, then the line\n"
             "\"check NAME: RESULT\", its worst finding; a line of totals ends the run.\n"
             "Exits 1 when a check has a problem.\n"
           + option_table::usage_lines(options_table(), 12);
}

option_table::Parse parse_doctor_options(int argc, char** argv, DoctorOptions& options)
{
    const option_table::Parse read = option_table::parse(options_table(), argc, argv, options);
    // Checked after the parse, so --publish may come before --follow. Any outcome but run is
    // passed on as it is, so this message never replaces an earlier error.
    if (read.outcome == option_table::Outcome::run && !options.publish.empty()
        && options.checked != Checked::follower)
        return option_table::wrong_line("--publish is orvisto-follow's: it goes with --follow");
    return read;
}

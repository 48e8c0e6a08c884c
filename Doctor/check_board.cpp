// The board's port: there, a serial port, ours to open, set as the board
// reads it, and with our firmware answering.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Board/host/board_path.h"
#include "Board/host/board_port.h"
#include "Board/host/shown_bytes.h"
#include "Doctor/board_query.h"
#include "Doctor/checks.h"
#include "Doctor/installation.h"
#include "Doctor/port_access.h"

namespace {

// The bootloader's wait after a reset, and then some.
constexpr double kAnswerTimeout_s = 3.5;
// An answer later than this came from a board that reset at the open.
constexpr double kWithoutReset_s = 0.5;

// How the checked program uses the port: the tracker opens it for every
// message at the port's settings; the follower holds it open at 9600 baud.
enum class PortUse { per_message, held_open };

// The separator goes before each item but the first, which is recognised by the text still being
// empty; an empty list gives an empty string.
std::string join(const std::vector<std::string>& items)
{
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : ", ") + item;
    return all;
}

// Lists the serial ports that are there, so that a user who named the wrong one sees the
// candidates in the same message.
void report_missing(Findings& findings, const std::string& port)
{
    const std::vector<std::string> ports = serial_ports();
    std::string text = port
                       + " does not exist: the board is not plugged in, or it is on "
                         "another port";
    if (ports.empty())
        text += "; no serial port is plugged in at all";
    else
        text += "; the serial ports here are " + join(ports)
                + " (the udev rule links a supported board to " + kDefaultBoardPath + ")";
    findings.problem(text);
}

// The last return would also take a character device, but check_board sends only modes that failed
// S_ISCHR here.
const char* file_kind(mode_t mode)
{
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "not a character device";
}

// Works from the port's stat result and needs no open descriptor, so check_board can call it even
// after its own open was refused. The two named probers count as a problem because they write to
// the port; another holder gets only a note.
void report_holders(Findings& findings, const std::string& port, const struct stat& st)
{
    for (const PortHolder& h : port_holders(st)) {
        const std::string who = h.name + " (pid " + std::to_string(h.pid) + ")";
        if (h.name == "ModemManager" || h.name == "brltty")
            findings.problem(port + " is held open by " + who
                             + ", which sends it commands of "
                               "its own: install the udev rule, or remove "
                             + h.name);
        else
            findings.note(port + " is also open in " + who
                          + ": a serial terminal may change its settings or read the board's "
                            "answers");
    }
    // Processes of other users hide their open files from us.
    for (const char* prober : {"ModemManager", "brltty"})
        if (process_running(prober) && geteuid() != 0)
            findings.note(std::string(prober)
                          + " runs here: without the udev rule it may "
                            "probe the board's port");
}

// A speed_t holds a coded constant on Linux, not the rate itself, so it has to be mapped before it
// can be compared or printed. A rate outside this list gives -1, which check_line_settings words
// as "an odd" baud.
long baud(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return -1;
    }
}

// False when the port is no terminal at all; `hupcl` tells whether it drops
// DTR at each close.
bool check_line_settings(Findings& findings, const std::string& port, int fd, bool& hupcl)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        findings.problem(port + " is not a terminal (" + std::strerror(errno)
                         + "): it is no serial port the board can be on");
        return false;
    }
    // Set only once the settings could be read; on the failure path above, the caller's value
    // stays as it was.
    hupcl = (t.c_cflag & HUPCL) != 0;
    const long speed = baud(cfgetospeed(&t));
    // Speed and HUPCL are judged separately, so a port at 115200 with HUPCL on gets two problems.
    // The ok line needs both to be right.
    if (speed != 9600)
        findings.problem(port + " runs at " + (speed > 0 ? std::to_string(speed) : "an odd")
                         + " baud and the board reads 9600: a tool changed it; plug the board "
                           "in again, or run: stty -F "
                         + port + " 9600");
    if (hupcl)
        findings.problem(port
                         + " has HUPCL on: every message's close drops DTR and the board "
                           "resets on the next, losing it; install the udev rule, or plug the "
                           "board in again if a serial tool turned HUPCL back on");
    if (speed == 9600 && !hupcl) findings.ok(port + " is at 9600 baud with HUPCL off");
    // True even after a problem was reported: the firmware is still asked, at whatever speed the
    // port has.
    return true;
}

// Reached for anything that exists but is no character device. Only a regular file at one of the
// board's two usual paths gets the advice to remove it; elsewhere it may be a file the user wants
// to keep, so the text just says what a port looks like.
void report_not_a_device(Findings& findings, const std::string& port, mode_t mode)
{
    std::string text = port + " is " + file_kind(mode) + ", not a serial port";
    // An `echo > /dev/ttyACM0` while the board was out makes such a file,
    // which then stands where the board's device would appear.
    if (S_ISREG(mode) && (port == kDefaultBoardPath || port == kBoardRuleLink))
        text += ": remove it (sudo rm " + port + ") and plug the board in again";
    else
        text += std::string(": the board's port is a terminal device, such as ") + kDefaultBoardPath
                + " or /dev/ttyUSB0";
    findings.problem(text);
}

// Separates silence from noise. With 0 bytes received there is nothing to show; otherwise the
// first bytes are printed, since unreadable ones hint at a wrong speed rather than a missing
// firmware.
void report_no_line(Findings& findings, const std::string& port, const BoardAnswer& answer,
                    const std::string& flash)
{
    const std::string advice = ": the board does not run Orvisto's firmware (flash it: " + flash
                               + "), or this port is not the board";
    if (answer.received == 0) {
        findings.problem("no answer on " + port + " to the query \"?\"" + advice);
        return;
    }
    findings.problem(port + " sent " + std::to_string(answer.received)
                     + " bytes but no whole "
                       "line in answer to the query \"?\": "
                     + shown_bytes(answer.first_bytes, answer.received)
                     + "; a board at another speed sends such bytes too" + advice);
}

// The follower opens the port once and waits for the board's answer, so a
// reset at the open costs it only that wait.
void report_late_answer_to_follower(Findings& findings, const std::string& version, double seconds)
{
    char text[200];
    // check_firmware calls this only for answers later than kWithoutReset_s, so even the
    // favourable branch speaks of a reset. An answer exactly at the limit still counts as in time.
    if (seconds <= BoardPort::kAnswerWait) {
        std::snprintf(text, sizeof text,
                      "the board runs orvisto-board version %s; it answered after "
                      "a reset (%.1f s), which orvisto-follow waits for",
                      version.c_str(), seconds);
        findings.ok(text);
    } else {
        std::snprintf(text, sizeof text,
                      "the board runs orvisto-board version %s but answered only "
                      "after %.1f s, later than orvisto-follow waits (%.1f s): it will say that no "
                      "answer came, and send all the same",
                      version.c_str(), seconds, BoardPort::kAnswerWait);
        findings.note(text);
    }
}

// The follower sets the port as the board reads it when it opens it. False
// when the port is no terminal at all.
bool report_follower_settings(Findings& findings, const std::string& port, int fd)
{
    // The call only tests that the port is a terminal; the settings it reads are not used, because
    // the follower replaces them.
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        findings.problem(port + " is not a terminal (" + std::strerror(errno)
                         + "): it is no serial port the board can be on");
        return false;
    }
    findings.ok("orvisto-follow sets " + port
                + " to 9600 baud itself and holds it open, so its "
                  "HUPCL does not matter");
    return true;
}

// Asks the board once, then judges the answer in steps: whether a line came, whose firmware it
// names, and how long it took. The first two can end the check, so the timing is judged only for a
// board that runs a known version of the firmware.
void check_firmware(Findings& findings, const std::string& port, int fd, bool hupcl, PortUse use)
{
    // For the follower the query runs on the board's own line settings, as the follower would set
    // them. For the tracker it keeps the port's speed, so a wrong speed shows up here as it would
    // in use.
    const bool at_board_speed = use == PortUse::held_open;
    const BoardAnswer answer = query_board(fd, kAnswerTimeout_s, at_board_speed);
    const std::string flash = flash_command(this_installation(), port);
    if (!answer.answered) {
        report_no_line(findings, port, answer, flash);
        return;
    }
    std::string version;
    switch (read_firmware_answer(answer.line, version)) {
    case FirmwareAnswer::not_ours:
        findings.problem(answer_in_words(answer, port) + ": flash it with " + flash);
        return;
    case FirmwareAnswer::other_version:
        // A version that is not known ends the check as a problem. A known but different one
        // leaves the switch with a note and still has its timing judged.
        if (!known_firmware_version(version)) {
            findings.problem(answer_in_words(answer, port) + ": flash the board with " + flash);
            return;
        }
        // Ours all the same, and still followed: a note, which stands for
        // the plain line below.
        findings.note(answer_in_words(answer, port) + "; flash it with " + flash);
        break;
    case FirmwareAnswer::ours:
        break;
    }
    char when[32];
    std::snprintf(when, sizeof when, "%.1f", answer.seconds);
    // An answer after 0.2 s means no reset at the open, and the ok line appears only for the
    // expected version, since another one already has its note. An answer after 1.8 s falls
    // through to the branches for a late answer.
    if (answer.seconds <= kWithoutReset_s) {
        if (version == expected_firmware_version())
            findings.ok("the board runs orvisto-board version " + version);
    } else if (use == PortUse::held_open) {
        report_late_answer_to_follower(findings, version, answer.seconds);
    } else if (hupcl) {
        // With HUPCL on, each close drops DTR, so the reset seen here comes back at the next open.
        // With it off, the branch below treats the reset as a single event and gives only a note.
        findings.problem("the board runs orvisto-board version " + version
                         + " but answered "
                           "only after a reset ("
                         + when + " s): it resets at every open");
    } else {
        findings.note("the board runs orvisto-board version " + version
                      + "; it answered only "
                        "after a reset ("
                      + when
                      + " s), as at the first open since it was "
                        "plugged in");
    }
}

// Runs from the cheapest test to the exchange with the board and stops at the first one that makes
// the next pointless. The returned state tells how far the port got: whether the path exists and,
// for the tracker, whether HUPCL is on.
BoardPortState check_board(Findings& findings, const std::string& port, PortUse use)
{
    BoardPortState state;
    struct stat st;
    if (stat(port.c_str(), &st) != 0) {
        // Only ENOENT means that nothing is there. Other errors, such as a folder that may not be
        // searched, say nothing about the board and are reported as they are.
        if (errno == ENOENT)
            report_missing(findings, port);
        else
            findings.problem("cannot look at " + port + ": " + std::strerror(errno));
        return state;
    }
    // Set before the kind is checked, so a regular file standing at the port's path counts as
    // existing too.
    state.exists = true;
    if (!S_ISCHR(st.st_mode)) {
        report_not_a_device(findings, port, st.st_mode);
        return state;
    }
    // Has to come before the query, which would put the user's own terminal in raw mode and throw
    // away what was typed.
    if (is_own_terminal(st.st_rdev)) {
        findings.problem(port
                         + " is the terminal this doctor runs in, not the board's port: "
                           "name the board's port with --board");
        return state;
    }
    // Without blocking: a port waiting for carrier would hold the open.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A refusal for lack of permission gets its own advice, and the holders are still listed.
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) {
            findings.problem(permission_advice(port, st));
            report_holders(findings, port, st);
        } else {
            findings.problem(port + " does not open: " + std::strerror(errno));
        }
        return state;
    }
    // Being a character device is not enough: /dev/null passes the S_ISCHR test above and is
    // turned away here.
    if (!isatty(fd)) {
        findings.problem(port
                         + " is a device but not a terminal: it is no serial port the board "
                           "can be on");
        close(fd);
        return state;
    }
    findings.ok(port + " is a serial port that you may open");
    report_holders(findings, port, st);
    // The follower's branch passes false for hupcl and leaves state.hupcl untouched, because a
    // port that stays open sees no close between messages. In either branch the firmware is asked
    // only if the settings could be read.
    if (use == PortUse::held_open) {
        if (report_follower_settings(findings, port, fd))
            check_firmware(findings, port, fd, false, use);
    } else if (check_line_settings(findings, port, fd, state.hupcl)) {
        check_firmware(findings, port, fd, state.hupcl, use);
    }
    // query_board has put the port's settings back by now, so this close acts under the HUPCL
    // setting that the port came with.
    close(fd);
    return state;
}

}  // namespace

// Judges the port's speed and HUPCL as they stand, since the tracker opens it anew for each
// message and relies on them.
BoardPortState check_tracker_board(Findings& findings, const std::string& port)
{
    return check_board(findings, port, PortUse::per_message);
}

// Passes over the port's present speed and HUPCL, and weighs a late answer against the time the
// follower itself waits.
BoardPortState check_follower_board(Findings& findings, const std::string& port)
{
    return check_board(findings, port, PortUse::held_open);
}

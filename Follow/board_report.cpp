/*
 * Turns the board's answer to the version query, or a port's failure, into messages and a decision
 * whether to go on. An empty optional means carry on, while a number is the result to end with.
 * Refusals and port failures go to stderr, the notes of a run that continues to stdout.
 */
#include "Follow/board_report.h"

#include <cstdio>

#include "Board/host/board_answer.h"
#include "Board/host/shown_bytes.h"

namespace {

// The launcher's command that writes this build's firmware onto the board.
std::string flash_board_command(const std::string& port) { return "orvisto flash-board " + port; }

void say(const std::string& line) { std::fprintf(stderr, "orvisto-follow: %s\n", line.c_str()); }

std::optional<int> refused(const BoardAnswer& answer, const std::string& path, const char* advice)
{
    say(answer_in_words(answer, path) + advice + flash_board_command(path)
        + "; nothing sent to it");
    return 1;
}

void say_no_answer(const BoardAnswer& answer, const std::string& path)
{
    if (answer.received == 0) {
        std::printf("board: no answer from %s to \"?\" within %.1f s; sending anyway\n",
                    path.c_str(), BoardPort::kAnswerWait);
        return;
    }
    std::printf("board: no whole line from %s in answer to \"?\" within %.1f s, only %zu bytes: "
                "%s; sending anyway\n",
                path.c_str(), BoardPort::kAnswerWait, answer.received,
                shown_bytes(answer.first_bytes, answer.received).c_str());
}

}  // namespace

std::optional<int> shake_hands(BoardLink& board, const std::string& path, AngleStep& step)
{
    // Set before the first return, so that a silent board leaves the caller with whole degrees.
    step = AngleStep::whole;
    BoardAnswer answer;
    // Only an interrupted, stalled or vanished port ends here; a query without an answer still
    // counts as done and is handled next.
    if (const std::optional<int> end = run_end(board.ask_version(answer), path)) return end;
    if (!answer.answered) {
        say_no_answer(answer, path);
        return std::nullopt;
    }
    std::string version;
    switch (read_firmware_answer(answer.line, version)) {
    case FirmwareAnswer::not_ours:
        return refused(answer, path, ": flash it with ");
    case FirmwareAnswer::other_version:
        // An unknown version is refused before the step is touched; a known one goes on, with the
        // step its version takes.
        if (!known_firmware_version(version))
            return refused(answer, path, ": flash the board with ");
        step = angle_step_of(version);
        std::printf("board: %s; %s brings it up to date\n", answer_in_words(answer, path).c_str(),
                    flash_board_command(path).c_str());
        return std::nullopt;
    case FirmwareAnswer::ours:
        break;
    }
    step = angle_step_of(version);
    std::printf("board: %s answers %s\n", path.c_str(),
                shown_bytes(answer.line, answer.line_bytes).c_str());
    return std::nullopt;
}

std::optional<int> run_end(PortResult result, const std::string& path)
{
    switch (result) {
    case PortResult::done:
        return std::nullopt;
    case PortResult::interrupted:
        // An interruption is an ordinary end: no message, and 0 rather than 1.
        return 0;
    case PortResult::stalled:
        say("the board at " + path + " stopped taking bytes");
        return 1;
    case PortResult::gone:
        say("the board at " + path + " is gone");
        return 1;
    }
    // A value that no case names counts as a failure.
    return 1;
}

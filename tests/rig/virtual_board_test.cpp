// The virtual motor board: how it reads the tracker's text lines, and its
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "Code/motor/motor_link.h"
#include "Rig/virtual_board.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"

namespace {

struct Received {
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::string> errors;
};

// A parser on a clock of the test's own, whose pairs and errors are recorded.
struct RecordingParser {
    std::uint32_t now_ms = 5000;
    BoardParser parser{[this] { return now_ms; }};
    Received got;
    RecordingParser()
    {
        parser.on_pair([this](ServoAngles a) { got.pairs.emplace_back(a.pan, a.tilt); });
        parser.on_error([this](const std::string& e) { got.errors.push_back(e); });
    }
};

TEST(BoardParser, SameAnglesWhereverTheStreamIsSplit)
{
    const std::string stream = "60\r\n100\r\n99\r\n101\r\n130\r\n30\r\n87\r\n";
    const std::vector<std::pair<int, int>> pairs = {{60, 100}, {99, 101}, {130, 30}};
    for (std::size_t i = 0; i <= stream.size(); ++i) {
        for (std::size_t j = i; j <= stream.size(); ++j) {
            RecordingParser r;
            r.parser.feed(stream.substr(0, i));
            r.now_ms += 9;
            r.parser.feed(stream.substr(i, j - i));
            r.now_ms += 9;
            r.parser.feed(stream.substr(j));
            EXPECT_EQ(r.got.pairs, pairs) << "split at " << i << " and " << j;
            EXPECT_EQ(r.parser.angles().pan, 87) << "split at " << i << " and " << j;
            EXPECT_EQ(r.parser.angles().tilt, 30) << "split at " << i << " and " << j;
            EXPECT_TRUE(r.got.errors.empty());
        }
    }
}

TEST(BoardParser, StartsWhereTheTrackersAnglesStartAndCountsALineOnlyOnceComplete)
{
    RecordingParser r;
    EXPECT_EQ(r.parser.angles().pan, 100);
    EXPECT_EQ(r.parser.angles().tilt, 100);
    r.parser.feed("7");
    r.parser.feed("5");
    EXPECT_EQ(r.parser.angles().pan, 100);
    r.parser.feed("\n12");
    EXPECT_EQ(r.parser.angles().pan, 75);
    EXPECT_EQ(r.parser.angles().tilt, 100);
    EXPECT_TRUE(r.got.pairs.empty());
    r.parser.feed("0\n");
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{75, 120}}));
}

// Malformed lines are reported with what they held, and keep their turn.
TEST(BoardParser, ReportsMalformedLines)
{
    struct Case {
        std::string stream;
        int pan, tilt;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"abc\n90\n", 100, 90, {"malformed pan line \"abc\" ignored"}},
        {"95\n\r\n80\n70\n", 80, 70, {"malformed tilt line \"\" ignored"}},
        {"9 5\n1.555\n61\n",
         61,
         100,
         {"malformed pan line \"9 5\" ignored", "malformed tilt line \"1.555\" ignored"}},
        {"99\r\r\n88\n", 100, 88, {"malformed pan line \"99\\x0d\" ignored"}},
        {std::string("4\0\n", 3), 100, 100, {"malformed pan line \"4\\x00\" ignored"}},
        {std::string(100000, '7') + "\n50\n",
         100,
         50,
         {"malformed pan line \"" + std::string(64, '7') + "...\" ignored"}},
    };
    for (const Case& c : cases) {
        RecordingParser r;
        r.parser.feed(c.stream);
        EXPECT_EQ(r.parser.angles().pan, c.pan) << c.stream;
        EXPECT_EQ(r.parser.angles().tilt, c.tilt) << c.stream;
        EXPECT_EQ(r.got.errors, c.errors) << c.stream;
    }
}

// Lines with hundredths of a degree set the servos to them, as on the
// firmware; a finer one is malformed.
TEST(BoardParser, TakesHundredthsOfADegree)
{
    RecordingParser r;
    std::vector<ServoAngles> pairs;
    r.parser.on_pair([&](ServoAngles a) { pairs.push_back(a); });
    r.parser.feed("94.35\r\n100.5\r\n94.351\r\n129.99\r\n");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].pan, 94.35);
    EXPECT_EQ(pairs[0].tilt, 100.5);
    EXPECT_EQ(pairs[1].pan, 94.35);
    EXPECT_EQ(pairs[1].tilt, 129.99);
    EXPECT_EQ(r.got.errors, std::vector<std::string>{"malformed pan line \"94.351\" ignored"});
}

TEST(BoardParser, AMalformedTiltLineStillEndsItsPair)
{
    RecordingParser r;
    r.parser.feed("80\noops\n81\n82\n");
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{80, 100}, {81, 82}}));
    EXPECT_EQ(r.got.errors, std::vector<std::string>{"malformed tilt line \"oops\" ignored"});
}

// The board's clock is the parser's: 20 ms without a byte and the next line
// is pan again, and a line cut short by the silence is dropped and reported.
TEST(BoardParser, ASilenceOnItsClockRestartsAtPan)
{
    RecordingParser r;
    r.parser.feed("70\n1");
    r.now_ms += 20;
    r.parser.feed("80\r\n110\r\n");
    EXPECT_EQ(r.parser.angles().pan, 80);
    EXPECT_EQ(r.parser.angles().tilt, 110);
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{80, 110}}));
    EXPECT_EQ(r.got.errors,
              std::vector<std::string>{"tilt line \"1\" cut short by a silence: dropped"});
}

// "?" asks who the board is: the answer comes back, and neither the query
// nor the answer echoed back by the host's terminal takes a turn.
TEST(BoardParser, AnswersAQueryAndTakesNoTurn)
{
    RecordingParser r;
    std::vector<std::string> answers;
    r.parser.on_answer([&](std::string_view a) { answers.emplace_back(a); });
    r.parser.feed("70\r\n110\r\n");
    r.now_ms += 100;
    r.parser.feed("?\r\n");
    EXPECT_EQ(answers, std::vector<std::string>{"orvisto-board " BOARD_FIRMWARE_VERSION "\n"});
    r.now_ms += 10;
    r.parser.feed("orvisto-board " BOARD_FIRMWARE_VERSION "\r\n");
    r.now_ms += 8;
    r.parser.feed("80\r\n120\r\n");
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{70, 110}, {80, 120}}));
    EXPECT_TRUE(r.got.errors.empty()) << r.got.errors.front();
    EXPECT_EQ(answers.size(), 1u);
}

// The virtual board on its terminal, recording what it reads; its thread
// reports, so the records are read under the lock.
class RecordingVirtualBoard : public ::testing::Test {
protected:
    std::mutex mutex;
    Received got;
    VirtualBoard board{[this](ServoAngles a) {
                           std::lock_guard<std::mutex> lock(mutex);
                           got.pairs.emplace_back(a.pan, a.tilt);
                       },
                       [this](const std::string& e) {
                           std::lock_guard<std::mutex> lock(mutex);
                           got.errors.push_back(e);
                       }};
};

// The real thing on its terminal, written to as the tracker writes: one
// open, the two lines and one close per message. The terminal keeps the
// system's default settings, so every "\n" arrives as "\r\n".
TEST_F(RecordingVirtualBoard, ReceivesWhatIsWrittenToItsDevice)
{
    ASSERT_EQ(board.path().rfind("/dev/pts/", 0), 0u) << board.path();
    EXPECT_EQ(board.angles().pan, 100);
    EXPECT_EQ(board.angles().tilt, 100);

    const std::string message = "60\n100\n";
    const int fd = open(board.path().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    // And through the tracker's own motor link.
    const double first[2] = {99.9, 101.0}, second[2] = {130.95, 30.0};
    controle_moteur(first, board.path().c_str());
    controle_moteur(second, board.path().c_str());

    // The board counts the bytes before it calls back with the pair they
    // made, so the wait is for both.
    ASSERT_TRUE(support::eventually(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return board.bytes_received() == 27 && got.pairs.size() == 3;
        },
        10))
        << board.bytes_received();
    EXPECT_EQ(board.angles().pan, 130);
    EXPECT_EQ(board.angles().tilt, 30);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(got.pairs, (std::vector<std::pair<int, int>>{{60, 100}, {99, 101}, {130, 30}}));
    EXPECT_TRUE(got.errors.empty()) << got.errors.front();
}

// A program that asks on the board's device reads the answer there, as
// from a real port with the system's default settings; the tracker's next
// message, right after, sets pan then tilt.
TEST_F(RecordingVirtualBoard, AnswersAQueryOnItsDevice)
{
    const int fd = open(board.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "?\n", 2), 2);
    const std::string answer = support::next_line(fd);
    close(fd);
    EXPECT_EQ(answer, "orvisto-board " BOARD_FIRMWARE_VERSION "\n");

    const double angle[2] = {80, 120};
    controle_moteur(angle, board.path().c_str());
    ASSERT_TRUE(support::eventually(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !got.pairs.empty();
        },
        10));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(got.pairs, (std::vector<std::pair<int, int>>{{80, 120}}));
    EXPECT_TRUE(got.errors.empty()) << got.errors.front();
}

}  // namespace

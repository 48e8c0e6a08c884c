// The virtual motor board: how it reads the tracker's text lines, and its
// pseudo-terminal.
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fonction.h"
#include "process.h"
#include "virtual_board.h"

namespace {

// Pairs are kept as pan then tilt in the order they were reported, so one vector comparison checks
// values, order and count together.
struct Received {
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::string> errors;
};

// A parser whose pairs and errors are recorded.
struct RecordingParser {
    BoardParser parser;
    Received got;
    // Both callbacks capture this, so the object has to stay where it was built: those of a copy
    // would still write into the original's got.
    RecordingParser()
    {
        parser.on_pair([this](ServoAngles a) { got.pairs.emplace_back(a.pan, a.tilt); });
        parser.on_error([this](const std::string& e) { got.errors.push_back(e); });
    }
};

TEST(BoardParser, SameAnglesWhereverTheStreamIsSplit)
{
    // Three full pairs, then a lone pan line: 87 shows in the angles beside the tilt of 30 left by
    // the third pair, but no fourth pair is reported.
    const std::string stream = "60\n100\n99\n101\n130\n30\n87\n";
    const std::vector<std::pair<int, int>> pairs = {{60, 100}, {99, 101}, {130, 30}};
    for (std::size_t i = 0; i <= stream.size(); ++i) {
        // Starting j at i and letting both reach the stream's size makes some pieces empty, and
        // also cuts inside numbers: i = 1 feeds "6" first and leaves "0" to a later piece.
        for (std::size_t j = i; j <= stream.size(); ++j) {
            RecordingParser r;
            r.parser.feed(stream.substr(0, i));
            r.parser.feed(stream.substr(i, j - i));
            r.parser.feed(stream.substr(j));
            EXPECT_EQ(r.got.pairs, pairs) << "split at " << i << " and " << j;
            EXPECT_EQ(r.parser.angles().pan, 87) << "split at " << i << " and " << j;
            EXPECT_EQ(r.parser.angles().tilt, 30) << "split at " << i << " and " << j;
            EXPECT_TRUE(r.got.errors.empty());
        }
    }
}

TEST(BoardParser, ALineCountsOnlyOnceComplete)
{
    RecordingParser r;
    r.parser.feed("7");
    EXPECT_EQ(r.parser.angles().pan, 100);
    r.parser.feed("5");
    EXPECT_EQ(r.parser.angles().pan, 100);
    // The newline completes "7" and "5" as pan 75, while "12" stays pending as the start of the
    // tilt line until "0\n" makes it 120.
    r.parser.feed("\n12");
    EXPECT_EQ(r.parser.angles().pan, 75);
    EXPECT_EQ(r.parser.angles().tilt, 100);
    EXPECT_TRUE(r.got.pairs.empty());
    r.parser.feed("0\n");
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{75, 120}}));
}

// Clamping to 30..130, and malformed lines: reported, value ignored, turn kept.
TEST(BoardParser, ClampsAndSkipsMalformedLines)
{
    struct Case {
        std::string stream;
        int pan, tilt;
        std::vector<std::string> bad;  // the malformed lines, in order
    };
    // An expected 100 is the starting angle, left alone because no valid line reached that servo.
    // In "95\n\n80\n70\n" the empty line uses up the tilt turn, so 80 is pan again and 70 is tilt.
    // Control characters are quoted as escapes, and an overlong line as its first 64 characters
    // and dots.
    const Case cases[] = {
        {"200\n10\n", 130, 30, {}},
        {"-5\n131\n", 30, 130, {}},
        {"29\n30\n", 30, 30, {}},
        {"130\n129\n", 130, 129, {}},
        {"99999999999999999999\n-99999999999999999999\n", 130, 30, {}},
        {"+70\n070\n", 70, 70, {}},
        {"abc\n90\n", 100, 90, {"abc"}},
        {"95\n\n80\n70\n", 80, 70, {""}},
        {"9 5\n1.5\n61\n", 61, 100, {"9 5", "1.5"}},
        {"-\n+\n", 100, 100, {"-", "+"}},
        {"99\r\n88\n", 100, 88, {"99\\x0d"}},
        {"45\n12x\n", 45, 100, {"12x"}},
        {"x\ny\n50\n", 50, 100, {"x", "y"}},
        {std::string(100000, '7') + "\n50\n", 100, 50, {std::string(64, '7') + "..."}},
    };
    for (const Case& c : cases) {
        RecordingParser r;
        r.parser.feed(c.stream);
        EXPECT_EQ(r.parser.angles().pan, c.pan) << c.stream;
        EXPECT_EQ(r.parser.angles().tilt, c.tilt) << c.stream;
        // Fatal, because the loop below indexes the recorded errors by the expected count.
        ASSERT_EQ(r.got.errors.size(), c.bad.size()) << c.stream;
        for (std::size_t i = 0; i < c.bad.size(); ++i)
            EXPECT_NE(r.got.errors[i].find("\"" + c.bad[i] + "\""), std::string::npos)
                << r.got.errors[i];
    }
}

TEST(BoardParser, AMalformedTiltLineStillEndsItsPair)
{
    RecordingParser r;
    // The pair is reported with the tilt still standing, 100. If "oops" did not use up the turn,
    // 81 would be taken as the tilt of 80.
    r.parser.feed("80\noops\n81\n82\n");
    EXPECT_EQ(r.got.pairs, (std::vector<std::pair<int, int>>{{80, 100}, {81, 82}}));
    ASSERT_EQ(r.got.errors.size(), 1u);
    EXPECT_NE(r.got.errors[0].find("tilt"), std::string::npos) << r.got.errors[0];
}

// The real thing on its terminal, written to as the tracker writes: one
// open, the two lines and one close per message.
TEST(VirtualBoard, ReceivesWhatIsWrittenToItsDevice)
{
    // Declared before the board, and so destroyed after it, since the board's callbacks use both
    // the mutex and the record.
    std::mutex mutex;
    Received got;
    VirtualBoard board(
        [&](ServoAngles a) {
            std::lock_guard<std::mutex> lock(mutex);
            got.pairs.emplace_back(a.pan, a.tilt);
        },
        [&](const std::string& e) {
            std::lock_guard<std::mutex> lock(mutex);
            got.errors.push_back(e);
        });
    ASSERT_EQ(board.path().rfind("/dev/pts/", 0), 0u) << board.path();
    EXPECT_EQ(board.angles().pan, 100);
    EXPECT_EQ(board.angles().tilt, 100);

    // The last two messages cut 101 into "1" and "01", so an unfinished line must survive the
    // close and reopen between them.
    for (const std::string message : {"60\n100\n", "99\n1", "01\n"}) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
        const int fd = open(board.path().c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
        close(fd);
    }
    // And through the tracker's own motor link.
    const double angle[2] = {130.95, 30.0};
    controle_moteur(angle, board.path().c_str());

    // A write can return before the board has read it, so wait for the full count: 7 + 4 + 3 bytes
    // from the loop and 7 for "130\n30\n" from the motor link.
    ASSERT_TRUE(support::eventually([&] { return board.bytes_received() == 21; }, 10))
        << board.bytes_received();
    EXPECT_EQ(board.angles().pan, 130);
    EXPECT_EQ(board.angles().tilt, 30);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(got.pairs, (std::vector<std::pair<int, int>>{{60, 100}, {99, 101}, {130, 30}}));
    EXPECT_TRUE(got.errors.empty()) << got.errors.front();
}

}  // namespace

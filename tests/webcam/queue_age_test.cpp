// The tracker's newest-frame policy on the driver's queue, as OpenCV's V4L2
// backend reads it from an emulated webcam: after every pause the policy
// hands over a frame captured after the read was asked for, while the same
// reads taken as queued fall behind by the queue's depth. With --latency no
// frame is handed over younger than the latency asked for.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

struct Reads {
    int depth;           // buffers asked of the driver
    int pause_ms;        // the reader's pause before each read
    bool newest;         // through the newest-frame policy
    int latency_ms = 0;  // orvisto-webcam --latency
};
void PrintTo(const Reads& c, std::ostream* os)
{
    *os << c.pause_ms << " ms, " << c.depth
        << (c.newest ? " buffers, newest" : " buffers, as queued");
    if (c.latency_ms) *os << ", " << c.latency_ms << " ms latency";
}

struct Read {
    long long began, asked, captured, got;  // microseconds
};

constexpr int kReads = 12;

std::vector<Read> run_reader(const Reads& c)
{
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", "desktop"};
    if (c.latency_ms) argv.insert(argv.end(), {"--latency", std::to_string(c.latency_ms)});
    argv.insert(argv.end(), {"--", WEBCAM_QUEUE_READER, "/dev/video0", std::to_string(c.depth),
                             std::to_string(c.pause_ms), std::to_string(kReads),
                             c.newest ? "newest" : "queued"});
    const support::ProcessResult r = support::run(argv, {}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Read> reads;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        Read read{};
        int k;
        if (std::sscanf(line.c_str(), "read %d began=%lld asked=%lld captured=%lld got=%lld", &k,
                        &read.began, &read.asked, &read.captured, &read.got)
            == 5)
            reads.push_back(read);
    }
    return reads;
}

// The frames' ages as the reader got them, for the log.
void print_ages(const Reads& c, const std::vector<Read>& reads)
{
    std::string ages;
    for (const Read& r : reads) ages += " " + std::to_string((r.got - r.captured + 500) / 1000);
    std::printf("pause %3d ms, %d buffer%s, %-9s frame ages (ms):%s\n", c.pause_ms, c.depth,
                c.depth > 1 ? "s" : " ", c.newest ? "newest" : "as queued", ages.c_str());
}

class QueueAge : public testing::TestWithParam<Reads> {};

TEST_P(QueueAge, FramesAreAsOldAsThePolicySays)
{
    const Reads c = GetParam();
    const std::vector<Read> reads = run_reader(c);
    ASSERT_EQ(reads.size(), static_cast<std::size_t>(kReads));
    print_ages(c, reads);
    for (int k = 0; k < kReads; ++k) {
        const Read& r = reads[k];
        EXPECT_LE(r.captured, r.got) << "read " << k;
        EXPECT_GE(r.got - r.captured, c.latency_ms * 1000LL) << "read " << k;
        if (c.newest) {
            // Captured after the read was asked for, so after the pause began.
            EXPECT_GE(r.captured, r.asked) << "read " << k;
        } else if (c.pause_ms >= 200 && k >= 2 * c.depth) {
            // A full queue hands over the frame captured just after the read
            // `depth` reads back gave its buffer back: before the pause
            // after that read was over.
            EXPECT_GT(r.captured, reads[k - c.depth].asked) << "read " << k;
            EXPECT_LT(r.captured, reads[k - c.depth + 1].asked) << "read " << k;
        }
    }
}

std::string name(const testing::TestParamInfo<Reads>& info)
{
    return std::string(info.param.newest ? "newest_" : "queued_")
           + std::to_string(info.param.pause_ms) + "ms_depth" + std::to_string(info.param.depth)
           + (info.param.latency_ms ? "_latency" + std::to_string(info.param.latency_ms) + "ms"
                                    : "");
}

std::vector<Reads> all_reads()
{
    std::vector<Reads> cases;
    for (const bool newest : {true, false})
        for (const int depth : {1, 4})
            for (const int pause : {0, 33, 200, 500}) cases.push_back({depth, pause, newest});
    // Late frames, as the queue holds them.
    for (const int depth : {1, 4}) cases.push_back({depth, 33, false, 100});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pauses, QueueAge, testing::ValuesIn(all_reads()), name);

}  // namespace

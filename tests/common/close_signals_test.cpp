// The close signals in-process: the burst rule on times the test picks, and
// the handlers' life in this process.
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Common/close_signals.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;  // nanoseconds
// Far from zero, as a monotonic clock is.
constexpr std::int64_t kStart = 5'000'000 * kMs;

struct Arrivals {
    const char* name;
    std::vector<std::int64_t> after_first_ms;  // the signals after the first
    std::vector<bool> end_at_once;             // for each of them
};

void PrintTo(const Arrivals& a, std::ostream* os) { *os << a.name; }

class SignalBurstRule : public testing::TestWithParam<Arrivals> {};

TEST_P(SignalBurstRule, EndsAtOnceOnlyASignalASecondOrMoreAfterTheFirst)
{
    const Arrivals& a = GetParam();
    SignalBurst burst;
    EXPECT_FALSE(burst.ends_at_once(kStart)) << "the first";
    for (std::size_t i = 0; i < a.after_first_ms.size(); ++i)
        EXPECT_EQ(burst.ends_at_once(kStart + a.after_first_ms[i] * kMs), a.end_at_once[i])
            << "signal " << i + 2 << ", " << a.after_first_ms[i] << " ms after the first";
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, SignalBurstRule,
                         testing::Values(
                             // A supervisor's signal to the process, then to its group.
                             Arrivals{"SameInstant", {0}, {false}},
                             Arrivals{"JustUnderASecond", {999}, {false}},
                             Arrivals{"ASecond", {1000}, {true}},
                             // A person pressing Ctrl-C again.
                             Arrivals{"ALittleLater", {1500}, {true}},
                             // Counted from the first: a quick repeat does not move the mark.
                             Arrivals{"QuickRepeatThenLater", {0, 600, 1100}, {false, false, true}},
                             // Handlers on two threads read the clock in either order.
                             Arrivals{"ClockReadBeforeTheFirst", {-1}, {false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CloseSignals, ResetForgetsTheFirst)
{
    SignalBurst burst;
    EXPECT_FALSE(burst.ends_at_once(kStart));
    burst.reset();
    EXPECT_FALSE(burst.ends_at_once(kStart + 2000 * kMs));
    EXPECT_TRUE(burst.ends_at_once(kStart + 3000 * kMs));
}

// Puts a signal's action back at the end of a test.
class KeptAction {
public:
    explicit KeptAction(int signal) : signal_(signal) { sigaction(signal, nullptr, &kept_); }
    ~KeptAction() { sigaction(signal_, &kept_, nullptr); }

private:
    int signal_;
    struct sigaction kept_ {};
};

void (*handler_of(int signal))(int)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(CloseSignals, ASignalTwiceInARowIsOneRequest)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const KeptAction kept(signal);
        const CloseOnSignals signals;
        EXPECT_FALSE(signals.requested());
        raise(signal);
        raise(signal);
        // Still here.
        EXPECT_TRUE(signals.requested()) << strsignal(signal);
    }
}

TEST(CloseSignals, ASignalIgnoredAtStartStaysIgnored)
{
    const KeptAction kept(SIGINT);
    signal(SIGINT, SIG_IGN);
    const CloseOnSignals signals;
    EXPECT_EQ(handler_of(SIGINT), SIG_IGN);
    raise(SIGINT);
    EXPECT_FALSE(signals.requested());
}

void earlier_handler(int) {}

TEST(CloseSignals, PutsTheEarlierHandlersBack)
{
    const KeptAction kept_int(SIGINT), kept_term(SIGTERM);
    signal(SIGINT, earlier_handler);
    signal(SIGTERM, SIG_DFL);
    {
        const CloseOnSignals signals;
        EXPECT_NE(handler_of(SIGINT), earlier_handler);
        EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(handler_of(SIGINT), earlier_handler);
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
}

}  // namespace

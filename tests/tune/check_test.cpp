// When the check takes a recording for read to its end.
#include <optional>

#include <gtest/gtest.h>

#include "Tune/check.h"

namespace {

TEST(ReadToTheEnd, AllowsAnEstimatedCountOneFrameTooManyAndNoMore)
{
    const struct {
        long read;
        std::optional<long> announced;
        bool whole;
    } cases[] = {
        {150, 150, true},
        {151, 150, true},  // an estimate that fell short of the file
        {149, 150, true},  // one that rounded up
        {148, 150, false},
        {1, 150, false},
        {1, 1, true},
        {7, std::nullopt, true},  // nothing announced, nothing to miss
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_to_the_end(c.read, c.announced), c.whole)
            << c.read << " of " << c.announced.value_or(-1);
}

}  // namespace

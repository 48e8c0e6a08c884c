// When the check takes a recording for read to its end.
#include <optional>

#include <gtest/gtest.h>

#include "Tune/check.h"

namespace {

TEST(ReadToTheEnd, AllOfAnExactCountAllButAFewOfAnEstimate)
{
    const struct {
        long read;
        std::optional<Announced> announced;
        bool whole;
    } cases[] = {
        {150, Announced{150, true}, true},
        {149, Announced{150, true}, false},  // an AVI's header counts every frame
        {1, Announced{1, true}, true},
        {150, Announced{150, false}, true},
        {151, Announced{150, false}, true},  // an estimate that fell short of the file
        {30, Announced{32, false}, true},    // a capture whose duration runs two frames long
        {27, Announced{30, false}, true},
        {26, Announced{30, false}, false},
        {1900, Announced{2000, false}, true},  // a rate a few per cent off
        {1899, Announced{2000, false}, false},
        {75, Announced{150, false}, false},  // a copy that broke off half way
        {7, std::nullopt, true},             // nothing announced, nothing to miss
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_to_the_end(c.read, c.announced), c.whole)
            << c.read << " of " << (c.announced ? c.announced->frames : -1)
            << (c.announced && c.announced->exact ? " counted" : " estimated");
}

}  // namespace

// The preload libraries as a program meets them: what they define for the
// dynamic linker is the C library's names their hooks stand in for, and no
// C++ name, so that no instance of a template in the program binds to the
// library's copy.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

class PreloadExports : public testing::TestWithParam<const char*> {};

TEST_P(PreloadExports, AreTheCLibrarysNamesOnly)
{
    const std::string library = support::build_path(GetParam());
    const support::ProcessResult r =
        support::run({"nm", "-D", "--defined-only", "--format=posix", library}, {}, 30);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    int names = 0;
    for (std::string name, kind, rest; lines >> name >> kind && std::getline(lines, rest);) {
        ++names;
        EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
    }
    EXPECT_GT(names, 10) << r.out;  // the hooks are there
    EXPECT_NE(r.out.find("\nioctl "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Libraries, PreloadExports,
                         testing::Values("liborvisto-webcam.so", "liborvisto-desk-webcam.so"),
                         [](const auto& info) {
                             return std::string(info.param).find("desk") != std::string::npos
                                        ? std::string("desk_variant")
                                        : std::string("webcam");
                         });

}  // namespace

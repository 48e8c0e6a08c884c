// The option values every program reads the same way: numbers within
// bounds, no empty values, the command after "--", and paths made whole
// before a command that may change its working directory.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/option_table.h"
#include "Common/program_paths.h"

namespace {

struct NumberCase {
    const char* text;
    bool taken;
};

// Bounds 0 to 10 for both kinds; the whole text must be the number.
TEST(OptionValues, NumbersAreTakenOnlyWholeAndWithinTheirBounds)
{
    const NumberCase decimals[] = {{"0", true},       {"10", true},     {"2.5", true},
                                   {"-0.001", false}, {"10.5", false},  {"", false},
                                   {"3ms", false},    {"nan", false},   {"inf", false},
                                   {"1e999", false},  {"1e-400", false}};
    for (const NumberCase& c : decimals) {
        double value = -1;
        EXPECT_EQ(option_table::number_in(c.text, 0, 10, value), c.taken) << '"' << c.text << '"';
        if (!c.taken) {
            EXPECT_EQ(value, -1) << "a refused value was kept: \"" << c.text << '"';
        }
    }
    const NumberCase wholes[] = {
        {"0", true},    {"10", true}, {"-1", false}, {"11", false},
        {"2.5", false}, {"", false},  {"7x", false}, {"99999999999999999999", false}};
    for (const NumberCase& c : wholes) {
        long value = -1;
        EXPECT_EQ(option_table::whole_number_in(c.text, 0, 10, value), c.taken)
            << '"' << c.text << '"';
    }
}

struct Empty {};

// `PROGRAM [options] -- CMD`: "--" must come, and a command after it.
TEST(OptionValues, ACommandMustFollowTheDoubleDash)
{
    const option_table::Table<Empty> none = {};
    const struct {
        std::vector<const char*> line;
        const char* message;  // empty: run, the command at next + 1
    } cases[] = {
        {{"p"}, "a command goes after --"},
        {{"p", "--"}, "no command after --"},
        {{"p", "--", "cmd"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.line) argv.push_back(const_cast<char*>(a));
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        Empty line;
        const option_table::Parse read = option_table::with_command_after_double_dash(
            option_table::parse(none, argc, argv.data(), line, 1, true), argc);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.outcome == option_table::Outcome::run, *c.message == '\0');
        if (*c.message) {
            EXPECT_TRUE(read.usage) << "the usage follows a line without a command";
        } else {
            EXPECT_STREQ(argv[static_cast<size_t>(read.next) + 1], "cmd");
        }
    }
}

struct Named {
    std::string file;
    bool flag = false;
};

// An empty value, as an unset variable in a script gives, names nothing:
// refused in one line that names the option, never taken for the default.
TEST(OptionValues, AnEmptyValueIsRefusedNamingTheOption)
{
    const option_table::Table<Named> table = {
        {"--file", "FILE", "",
         [](Named& n, const char* v, std::string&) {
             n.file = v;
             return true;
         }},
        {"--flag", nullptr, "", [](Named& n, const char*, std::string&) { return n.flag = true; }},
    };
    const struct {
        std::vector<const char*> line;
        const char* message;  // empty: run
    } cases[] = {
        {{"p", "--file", ""}, "--file needs a value, not an empty one"},
        {{"p", "--flag", "--file", ""}, "--file needs a value, not an empty one"},
        {{"p", "--file", " "}, ""},
        {{"p", "--file", "f", "--flag"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.line) argv.push_back(const_cast<char*>(a));
        Named line;
        const option_table::Parse read =
            option_table::parse(table, static_cast<int>(argv.size()), argv.data(), line);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.outcome == option_table::Outcome::run, *c.message == '\0');
        EXPECT_FALSE(read.usage) << "a value refused says enough in its one line";
    }
}

TEST(OptionValues, RelativePathsAreTakenFromTheWorkingDirectory)
{
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(absolute_path("trace.csv"), here + "/trace.csv");
    EXPECT_EQ(absolute_path("f/%04d.png"), here + "/f/%04d.png");
    EXPECT_EQ(absolute_path("/dev/null"), "/dev/null");
    EXPECT_EQ(absolute_path(""), "") << "no path stays no path";
}

}  // namespace

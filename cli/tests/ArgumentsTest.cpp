#include "Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
    CliArguments expected; // error set when the arguments cannot be used
    friend void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }
};

CliArguments test(std::vector<std::string> drives, std::string logDir = {}, std::string report = {},
                  bool force = false, bool capacity = false) {
    return {CliAction::Test,
            std::move(drives),
            std::move(logDir),
            std::move(report),
            force,
            capacity,
            {}};
}

CliArguments action(CliAction action) {
    return {action, {}, {}, {}, false, false, {}};
}

CliArguments error(std::string text) {
    return {CliAction::Test, {}, {}, {}, false, false, std::move(text)};
}

class ParseArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArguments, GivesTheActionOrOneErrorLine) {
    const CliArguments& expected = GetParam().expected;
    const CliArguments parsed = parseArguments(GetParam().args);
    EXPECT_EQ(parsed.error, expected.error);
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    EXPECT_EQ(parsed.action, expected.action);
    EXPECT_EQ(parsed.drives, expected.drives);
    EXPECT_EQ(parsed.logDir, expected.logDir);
    EXPECT_EQ(parsed.reportPath, expected.reportPath);
    EXPECT_EQ(parsed.force, expected.force);
    EXPECT_EQ(parsed.capacity, expected.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArguments,
    testing::Values(
        ArgumentsCase{"Letter", {"E"}, test({"E"})},
        ArgumentsCase{"LowerCaseLetter", {"e"}, test({"e"})},
        ArgumentsCase{"LetterAndColon", {"E:"}, test({"E:"})},
        ArgumentsCase{"MountPath", {"/mnt/x"}, test({"/mnt/x"})},
        ArgumentsCase{"List", {"--list"}, action(CliAction::List)},
        ArgumentsCase{"Help", {"--help"}, action(CliAction::Help)},
        ArgumentsCase{"ShortHelp", {"-h"}, action(CliAction::Help)},
        ArgumentsCase{"Version", {"--version"}, action(CliAction::Version)},
        ArgumentsCase{"SameOptionTwice", {"--list", "--list"}, action(CliAction::List)},
        ArgumentsCase{"PathStartingWithADashAfterTheEndOfOptions", {"--", "-odd"}, test({"-odd"})},
        ArgumentsCase{"SeveralDrivesWithALogFolder",
                      {"--log-dir", "logs", "E:", "/mnt/x", "G"},
                      test({"E:", "/mnt/x", "G"}, "logs")},
        ArgumentsCase{"ValuesAfterAnEqualsSign",
                      {"E:", "--report=r.json", "--log-dir=logs"},
                      test({"E:"}, "logs", "r.json")},
        ArgumentsCase{"Force", {"--force", "C:"}, test({"C:"}, {}, {}, true)},
        ArgumentsCase{"Capacity", {"E:", "--capacity"}, test({"E:"}, {}, {}, false, true)},
        ArgumentsCase{"CapacityAndList",
                      {"--capacity", "--list"},
                      error("'--list' and '--capacity' cannot be given together")},
        ArgumentsCase{
            "ValueThatLooksLikeAnOption", {"--report", "--list", "E:"}, test({"E:"}, {}, "--list")},
        ArgumentsCase{"UnknownOption", {"--bogus"}, error("unknown option '--bogus'")},
        ArgumentsCase{"UnknownOptionAfterADrive", {"E:", "-x"}, error("unknown option '-x'")},
        ArgumentsCase{"NoArguments", {}, error("no drive given")},
        ArgumentsCase{"OnlyTheEndOfOptions", {"--"}, error("no drive given")},
        ArgumentsCase{"OnlyOptionsOfATest", {"--force"}, error("no drive given")},
        ArgumentsCase{"EmptyDrive", {""}, error("empty drive name")},
        ArgumentsCase{"MissingValue", {"E:", "--report"}, error("'--report' needs a value")},
        ArgumentsCase{"EmptyValue", {"--log-dir=", "E:"}, error("'--log-dir' needs a value")},
        ArgumentsCase{"TwoDrivesWithoutALogFolder",
                      {"E:", "F:"},
                      error("several drives need --log-dir, one log each: both 'E:' and 'F:' "
                            "were given")},
        ArgumentsCase{
            "ListAndADrive", {"--list", "E:"}, error("'--list' and 'E:' cannot be given together")},
        ArgumentsCase{"ListAndAReport",
                      {"--report", "r.json", "--list"},
                      error("'--list' and '--report' cannot be given together")},
        ArgumentsCase{"TwoActions",
                      {"--version", "--help"},
                      error("'--version' and '--help' cannot be given together")}),
    [](const testing::TestParamInfo<ArgumentsCase>& param) { return param.param.name; });

} // namespace

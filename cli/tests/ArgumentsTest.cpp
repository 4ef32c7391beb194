/*
 * Checks parseArguments against a table of argument lists. Each case gives the CliArguments it
 * expects, built by small helpers that set only the fields the case needs, or an error text. The
 * one parameterized test compares every field the parser fills and also requires the error to be a
 * single line. Cases cover drive spellings, the end-of-options marker, values given after '=' or
 * as the next argument, options that exclude each other, and missing or empty values.
 */
#include "cli/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
    CliArguments expected; // error set when the arguments cannot be used
    // Lets gtest show a failing case by its name rather than dumping its bytes.
    friend void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }
};

// The expected result of a plain test run: every other field keeps its default CliArguments value,
// so test({"E:"}) expects no log folder, no report, no force and the default action.
CliArguments test(std::vector<std::string> drives, std::string logDir = {}, std::string report = {},
                  bool force = false) {
    CliArguments arguments;
    arguments.drives = std::move(drives);
    arguments.logDir = std::move(logDir);
    arguments.reportPath = std::move(report);
    arguments.force = force;
    return arguments;
}

// Capacity and quick build on test(), so each adds exactly one flag to a plain test of the drives.
CliArguments capacity(std::vector<std::string> drives) {
    CliArguments arguments = test(std::move(drives));
    arguments.capacity = true;
    return arguments;
}

CliArguments quick(std::vector<std::string> drives, std::string report = {}) {
    CliArguments arguments = test(std::move(drives), {}, std::move(report));
    arguments.quick = true;
    return arguments;
}

// Takes a whole expected result, so the flag can be added on top of capacity(), as
// FillWithoutQuickLook does.
CliArguments withoutQuickLook(CliArguments arguments) {
    arguments.noQuickLook = true;
    return arguments;
}

// An action case expects no drives, no error and no flags, only the action set.
CliArguments action(CliAction action) {
    CliArguments arguments;
    arguments.action = action;
    return arguments;
}

// An error case expects every other field at its default, and the test compares them all. So a
// parser that kept the drives it had read before failing would not pass, as in
// TwoDrivesWithoutALogFolder.
CliArguments error(std::string text) {
    CliArguments arguments;
    arguments.error = std::move(text);
    return arguments;
}

class ParseArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArguments, GivesTheActionOrOneErrorLine) {
    const CliArguments& expected = GetParam().expected;
    const CliArguments parsed = parseArguments(GetParam().args);
    EXPECT_EQ(parsed.error, expected.error);
    // find gives npos only when the text has no line break, which holds for an empty error too.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    EXPECT_EQ(parsed.action, expected.action);
    EXPECT_EQ(parsed.drives, expected.drives);
    EXPECT_EQ(parsed.logDir, expected.logDir);
    EXPECT_EQ(parsed.reportPath, expected.reportPath);
    EXPECT_EQ(parsed.force, expected.force);
    EXPECT_EQ(parsed.quick, expected.quick);
    EXPECT_EQ(parsed.capacity, expected.capacity);
    EXPECT_EQ(parsed.noQuickLook, expected.noQuickLook);
}

// The last argument names each instance after its case, so names must be unique and made of
// letters, digits and underscores, as gtest requires. ValueThatLooksLikeAnOption shows that a
// value option takes the next argument as it stands, even '--list'.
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
        ArgumentsCase{"Quick", {"--quick", "E:"}, quick({"E:"})},
        ArgumentsCase{
            "QuickWithAReport", {"E:", "--quick", "--report=r.json"}, quick({"E:"}, "r.json")},
        ArgumentsCase{"QuickIsNoAction",
                      {"--quick", "--list"},
                      error("'--list' and '--quick' cannot be given together")},
        ArgumentsCase{"Capacity", {"E:", "--capacity"}, capacity({"E:"})},
        ArgumentsCase{"QuickAndCapacity",
                      {"--capacity", "E:", "--quick"},
                      error("'--quick' and '--capacity' cannot be given together")},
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
        ArgumentsCase{"FillWithoutQuickLook",
                      {"--capacity", "--no-quick-look", "E:"},
                      withoutQuickLook(capacity({"E:"}))},
        ArgumentsCase{"QuickCheckWithoutQuickLook",
                      {"--quick", "--no-quick-look", "E:"},
                      error("'--quick' and '--no-quick-look' cannot be given together")},
        ArgumentsCase{"TwoActions",
                      {"--version", "--help"},
                      error("'--version' and '--help' cannot be given together")}),
    [](const testing::TestParamInfo<ArgumentsCase>& param) { return param.param.name; });

} // namespace

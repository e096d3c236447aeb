// The text side of COMMAND.COM: argument substitution, line splitting, command words.
#include <gtest/gtest.h>

#include "platform/shell/batch.h"

namespace pc::shell {
namespace {

struct SubstCase {
  const char* line;
  const char* expected;
};

class Substitution : public ::testing::TestWithParam<SubstCase> {};

TEST_P(Substitution, ReplacesArgumentsAndPercentPercent) {
  // Entry n of the list answers %n, so entry 0, the batch file's own name, is what %0 gives.
  std::vector<std::string> args{"RUN.BAT", "a", "b", "c", "d", "e", "f", "g", "h", "i"};
  EXPECT_EQ(substituteArguments(GetParam().line, args), GetParam().expected);
}

// A percent sign takes a single digit: %10 is %1 followed by a 0, hence "a0". A doubled percent
// becomes one and is not read again, so "%%1" ends as "%1" and not as "a". Without a lookup %TEMP%
// stays as written, and so does a lone percent at the end.
INSTANTIATE_TEST_SUITE_P(Lines, Substitution,
                         ::testing::Values(SubstCase{"X %1 %2 %3 %4 %5 %6 %7 %8 %9", "X a b c d e f g h i"},
                                           SubstCase{"%0", "RUN.BAT"}, SubstCase{"100%%", "100%"},
                                           SubstCase{"%TEMP%\\X", "%TEMP%\\X"}, SubstCase{"end %", "end %"},
                                           SubstCase{"%%1", "%1"}, SubstCase{"%10", "a0"}));

TEST(Substitution, EnvironmentVariablesWithALookup) {
  // The lookup knows TEMP in capitals only, so %temp% resolves only if the name is upper-cased
  // before the call. An unknown name such as NONE is replaced by nothing.
  Lookup lookup = [](const std::string& name) -> std::optional<std::string> {
    if (name == "TEMP") return "C:\\TMP";
    return std::nullopt;
  };
  EXPECT_EQ(substituteArguments("%temp%\\%1 %NONE%[%%TEMP%%]", {"B.BAT", "x"}, lookup), "C:\\TMP\\x [%TEMP%]");
  // No second percent closes a name here, so the text stays as it is even with a lookup.
  EXPECT_EQ(substituteArguments("50% off", {"B.BAT"}, lookup), "50% off");
}

TEST(Substitution, MissingArgumentsBecomeEmpty) { EXPECT_EQ(substituteArguments("[%1][%2]", {"B.BAT", "x"}), "[x][]"); }

// No line grows beyond DOS's 127 characters, however often it repeats an argument or how long
// a variable is.
TEST(Substitution, LinesEndAtDosLimit) {
  const std::string arg(30, 'a');
  Lookup lookup = [](const std::string&) -> std::optional<std::string> { return std::string(30000, 'v'); };
  // The limit counts the result: 2 + 4 * 30 + 5 = 127 characters just fit, with %% counted as one.
  // The next line has one digit more and gives no value at all, not a shortened line.
  EXPECT_EQ(substituteArguments("B %1%1%1%1 %%123", {"B", arg}), "B " + std::string(120, 'a') + " %123");
  EXPECT_EQ(substituteArguments("B %1%1%1%1 %%1234", {"B", arg}), std::nullopt);
  EXPECT_EQ(substituteArguments(std::string(128, 'x'), {"B"}), std::nullopt);
  EXPECT_EQ(substituteArguments("%1%1%1%1%1%1%1%1%1%1%1%1%1%1%1%1", {"B", std::string(100000, 'a')}), std::nullopt);
  EXPECT_EQ(substituteArguments("%PATH%%PATH%%PATH%", {"B"}, lookup), std::nullopt);
}

TEST(SplitLines, HandlesEveryLineEndAndEndOfFileByte) {
  // CR LF counts as one line end, and LF or CR alone as one each. A last line without an end still
  // counts, while an end after the last line adds no empty one.
  EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(splitLines("a\r\n\x1A"
                       "garbage"),
            (std::vector<std::string>{"a"}));
  EXPECT_TRUE(splitLines("").empty());
}

struct ParseCase {
  const char* line;
  const char* command;
  const char* tail;
  bool quiet;
};

class ParseLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLine, SplitsCommandAndTail) {
  CommandLine cl = parseCommandLine(GetParam().line);
  EXPECT_EQ(cl.command, GetParam().command);
  EXPECT_EQ(cl.tail, GetParam().tail);
  EXPECT_EQ(cl.quiet, GetParam().quiet);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseLine,
                         ::testing::Values(ParseCase{"  PROG a b", "PROG", " a b", false},
                                           ParseCase{"@echo off", "echo", " off", true},
                                           ParseCase{"ECHO.", "ECHO", ".", false}, ParseCase{"CD\\", "CD", "\\", false},
                                           ParseCase{"cd..", "cd", "..", false},
                                           ParseCase{"PATH=C:\\BIN", "PATH", "=C:\\BIN", false},
                                           ParseCase{"CDX.EXE", "CDX.EXE", "", false},
                                           ParseCase{"C:\\BIN\\X.EXE /Q", "C:\\BIN\\X.EXE", " /Q", false},
                                           ParseCase{"PROG/Q", "PROG", "/Q", false}, ParseCase{"@", "", "", true},
                                           ParseCase{"", "", "", false}));

}  // namespace
}  // namespace pc::shell

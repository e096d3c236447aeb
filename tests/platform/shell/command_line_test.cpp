// The text side of COMMAND.COM: argument substitution, command words, pipes, redirections,
// arguments and switches, name templates.
#include <gtest/gtest.h>

#include "platform/shell/batch.h"
#include "platform/shell/command_line.h"

namespace pc::shell {
namespace {

// Checks the text functions of the command line by comparing what they return with literal
// expected values, with no machine, DOS or host file set up. Most checks are tables: a struct
// holds one input and its expected results, a parameterized fixture carries it to a single test
// body, and the instantiation lists the rows, so a new case is usually just a new row. Plain tests
// cover inputs that need a lookup function, built strings or list results. Each function is called
// on its own, and no state passes from one test to another.
struct SubstCase {
  const char* line;
  const char* expected;
};

class Substitution : public ::testing::TestWithParam<SubstCase> {};

TEST_P(Substitution, ReplacesArgumentsAndPercentPercent) {
  // Index 0 is the batch file's own name, so ten entries give every digit from %0 to %9 a value.
  std::vector<std::string> args{"RUN.BAT", "a", "b", "c", "d", "e", "f", "g", "h", "i"};
  EXPECT_EQ(substituteArguments(GetParam().line, args), GetParam().expected);
}

// Only one digit belongs to an argument: "%10" is %1 followed by a literal 0, hence "a0". "%%"
// becomes one percent sign that is not read again, so "%%1" ends as "%1". Without a lookup, %TEMP%
// stays as written. The "Lines" prefix keeps these cases in a suite apart from the plain
// Substitution tests.
INSTANTIATE_TEST_SUITE_P(Lines, Substitution,
                         ::testing::Values(SubstCase{"X %1 %2 %3 %4 %5 %6 %7 %8 %9", "X a b c d e f g h i"},
                                           SubstCase{"%0", "RUN.BAT"}, SubstCase{"100%%", "100%"},
                                           SubstCase{"%TEMP%\\X", "%TEMP%\\X"}, SubstCase{"end %", "end %"},
                                           SubstCase{"%%1", "%1"}, SubstCase{"%10", "a0"},
                                           SubstCase{"FOR %%F IN (*.*) DO ECHO %%F", "FOR %F IN (*.*) DO ECHO %F"}));

TEST(Substitution, EnvironmentVariablesWithALookup) {
  // The return type is spelled out because the two returns differ in type. The exact comparison
  // with "TEMP" also shows that %temp% reaches the lookup in capitals.
  Lookup lookup = [](const std::string& name) -> std::optional<std::string> {
    if (name == "TEMP") return "C:\\TMP";
    return std::nullopt;
  };
  // An unknown variable vanishes, whereas doubled percent signs leave the name in place without
  // looking it up.
  EXPECT_EQ(substituteArguments("%temp%\\%1 %NONE%[%%TEMP%%]", {"B.BAT", "x"}, lookup), "C:\\TMP\\x [%TEMP%]");
  EXPECT_EQ(substituteArguments("50% off", {"B.BAT"}, lookup), "50% off");
}

TEST(Substitution, MissingArgumentsBecomeEmpty) { EXPECT_EQ(substituteArguments("[%1][%2]", {"B.BAT", "x"}), "[x][]"); }

// No line grows beyond DOS's 127 characters, however often it repeats an argument or how long
// a variable is: it is cut there.
TEST(Substitution, LinesEndAtDosLimit) {
  const std::string arg(30, 'a');
  Lookup lookup = [](const std::string&) -> std::optional<std::string> { return std::string(30000, 'v'); };
  // Exactly at the limit: 2 + 120 + 5 = 127 characters, counted after "%%" has shrunk to one sign.
  // The next line has one digit more and loses it.
  EXPECT_EQ(substituteArguments("B %1%1%1%1 %%123", {"B", arg}), "B " + std::string(120, 'a') + " %123");
  EXPECT_EQ(substituteArguments("B %1%1%1%1 %%1234", {"B", arg}), "B " + std::string(120, 'a') + " %123");
  EXPECT_EQ(substituteArguments(std::string(128, 'x'), {"B"}), std::string(127, 'x'));
  EXPECT_EQ(substituteArguments("%1%1%1", {"B", std::string(100000, 'a')}), std::string(127, 'a'));
  EXPECT_EQ(substituteArguments("P=%PATH%%PATH%", {"B"}, lookup), "P=" + std::string(125, 'v'));
}

struct ParseCase {
  const char* line;
  const char* command;
  const char* tail;
  bool quiet;
};

class ParseLine : public ::testing::TestWithParam<ParseCase> {};

// The tail keeps its leading blank or separator, so command and tail together still hold
// everything after the leading blanks and the "@".
TEST_P(ParseLine, SplitsCommandAndTail) {
  CommandLine cl = parseCommandLine(GetParam().line);
  EXPECT_EQ(cl.command, GetParam().command);
  EXPECT_EQ(cl.tail, GetParam().tail);
  EXPECT_EQ(cl.quiet, GetParam().quiet);
}

// A dot or backslash ends the word after ECHO, CD or MD, but stays part of a program's name or
// path: "CDX.EXE" must not become CD with a tail. A slash ends the word for programs too.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLine,
    ::testing::Values(ParseCase{"  PROG a b", "PROG", " a b", false}, ParseCase{"@echo off", "echo", " off", true},
                      ParseCase{"ECHO.", "ECHO", ".", false}, ParseCase{"CD\\", "CD", "\\", false},
                      ParseCase{"cd..", "cd", "..", false}, ParseCase{"PATH=C:\\BIN", "PATH", "=C:\\BIN", false},
                      ParseCase{"PATH;", "PATH", ";", false}, ParseCase{"COPY+A", "COPY", "+A", false},
                      ParseCase{"DIR/W", "DIR", "/W", false}, ParseCase{"MD\\NEW", "MD", "\\NEW", false},
                      ParseCase{"CDX.EXE", "CDX.EXE", "", false}, ParseCase{"VERBOSE.BAT", "VERBOSE.BAT", "", false},
                      ParseCase{"C:\\BIN\\X.EXE /Q", "C:\\BIN\\X.EXE", " /Q", false},
                      ParseCase{"PROG/Q", "PROG", "/Q", false}, ParseCase{"@", "", "", true},
                      ParseCase{"", "", "", false}));

// Blanks around a bar stay with their pieces, and empty pieces are kept, so a missing command
// remains visible to the caller.
TEST(Pipes, SplitAtEveryBar) {
  EXPECT_EQ(splitPipes("DIR | SORT|MORE"), (std::vector<std::string>{"DIR ", " SORT", "MORE"}));
  EXPECT_EQ(splitPipes("ECHO x"), (std::vector<std::string>{"ECHO x"}));
  EXPECT_EQ(splitPipes("|"), (std::vector<std::string>{"", ""}));
}

struct RedirectCase {
  const char* line;
  const char* rest;  // null: refused
  const char* input;
  const char* output;
  bool append;
};

class Redirect : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(Redirect, TakesTheNamesOutOfTheLine) {
  const RedirectCase& k = GetParam();
  auto r = takeRedirections(k.line);
  if (!k.rest) {
    EXPECT_FALSE(r) << k.line;
    return;
  }
  // Has to be an ASSERT, since the lines below dereference the result.
  ASSERT_TRUE(r) << k.line;
  EXPECT_EQ(r->line, k.rest) << k.line;
  EXPECT_EQ(r->redirections.input, k.input) << k.line;
  EXPECT_EQ(r->redirections.output, k.output) << k.line;
  EXPECT_EQ(r->redirections.append, k.append) << k.line;
}

// Blanks before a sign stay in the line, those between sign and name go: "A >X >Y" leaves "A" and
// two blanks. The last output wins along with its mode, so ">> X > Y" does not append. A sign with
// no name after it refuses the whole line.
INSTANTIATE_TEST_SUITE_P(Lines, Redirect,
                         ::testing::Values(RedirectCase{"DIR > X.TXT", "DIR ", "", "X.TXT", false},
                                           RedirectCase{"ECHO hi>>LOG world", "ECHO hi world", "", "LOG", true},
                                           RedirectCase{"SORT<IN.TXT>OUT.TXT", "SORT", "IN.TXT", "OUT.TXT", false},
                                           RedirectCase{"A >X >Y", "A  ", "", "Y", false},
                                           RedirectCase{"A >> X > Y", "A  ", "", "Y", false},
                                           RedirectCase{"ECHO plain", "ECHO plain", "", "", false},
                                           RedirectCase{"ECHO x >", nullptr, "", "", false},
                                           RedirectCase{"SORT < ", nullptr, "", "", false},
                                           RedirectCase{"A > < B", nullptr, "", "", false}));

TEST(Arguments, ParametersAndSwitches) {
  // Comma, semicolon and equals sign separate like blanks, and a slash starts a switch even inside
  // a word: "e/v" gives "e" and "/V". Only switches are capitalized.
  Arguments a = parseArguments(" a.txt,b;c=d /y/B e/v");
  EXPECT_EQ(a.parameters, (std::vector<std::string>{"a.txt", "b", "c", "d", "e"}));
  EXPECT_EQ(a.switches, (std::vector<std::string>{"/Y", "/B", "/V"}));
  EXPECT_TRUE(parseArguments("  ").parameters.empty());
}

struct TemplateCase {
  const char* name;
  const char* pattern;
  const char* result;
};

class NameTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(NameTemplate, MakesTheNameAsDosDoes) {
  EXPECT_EQ(applyNameTemplate(GetParam().name, GetParam().pattern), GetParam().result) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTemplate,
    ::testing::Values(TemplateCase{"REPORT.TXT", "*.BAK", "REPORT.BAK"}, TemplateCase{"REPORT.TXT", "NEW.*", "NEW.TXT"},
                      TemplateCase{"REPORT.TXT", "??X*.*", "REXORT.TXT"}, TemplateCase{"A.TXT", "???.?", "A.T"},
                      TemplateCase{"REPORT.TXT", "*", "REPORT"}, TemplateCase{"NOEXT", "*.OLD", "NOEXT.OLD"},
                      TemplateCase{"REPORT.TXT", "VERYLONGNAME.EXTRA", "VERYLONG.EXT"},
                      TemplateCase{"REPORT.TXT", "X.", "X"}));

}  // namespace
}  // namespace pc::shell

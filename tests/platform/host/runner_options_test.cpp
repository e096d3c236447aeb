#include "platform/host/runner_options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pc {
namespace {

Result<RunnerOptions, std::string> parse(std::vector<std::string_view> args) { return parseRunnerOptions(args); }

TEST(RunnerOptions, HostOptionsThenTheDosCommandLine) {
  std::string dir = std::filesystem::temp_directory_path().string();
  std::string drive = "d=" + dir;
  auto p = parse({"--drive",
                  drive,
                  "--cd",
                  "d:\\work",
                  "--env",
                  "TEMP=C:\\TMP",
                  "--env",
                  "path=C:\\BIN",
                  "--as=C:\\BIN\\KAVELO.EXE",
                  "--dos-version",
                  "3.30",
                  "--screen",
                  "80x50",
                  "--mono",
                  "--then",
                  "ECHO done",
                  "--keys",
                  "ab",
                  "--keys",
                  "{Enter}",
                  "--dump",
                  "out.txt",
                  "/LISTS",
                  "--not-an-option",
                  "x"});
  ASSERT_TRUE(p) << p.error();
  const RunnerOptions& o = *p;
  ASSERT_EQ(o.drives.count('D'), 1u);
  EXPECT_EQ(o.drives.at('D'), std::filesystem::absolute(dir));
  EXPECT_EQ(o.startDirectory, "D:\\WORK");
  EXPECT_EQ(o.environment, (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "TEMP=C:\\TMP", "PATH=C:\\BIN"}));
  EXPECT_EQ(o.asPath, "C:\\BIN\\KAVELO.EXE");
  EXPECT_EQ(o.dosVersion, 0x1E03);
  EXPECT_EQ(o.columns, 80);
  EXPECT_EQ(o.rows, 50);
  EXPECT_TRUE(o.mono);
  EXPECT_EQ(o.then, std::vector<std::string>{"ECHO done"});
  ASSERT_TRUE(o.keys);
  EXPECT_EQ(o.keys->size(), 3u);
  EXPECT_EQ(o.dumpFile, "out.txt");
  EXPECT_EQ(o.commandTail, "/LISTS --not-an-option x");
}

TEST(RunnerOptions, DoubleDashEndsTheHostOptions) {
  auto p = parse({"--mono", "--", "--help"});
  ASSERT_TRUE(p) << p.error();
  EXPECT_FALSE(p->help);
  EXPECT_EQ(p->commandTail, "--help");
}

TEST(RunnerOptions, EmptyValueRemovesAVariable) {
  auto p = parse({"--env", "PATH="});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->environment, std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM"});
}

TEST(RunnerOptions, DosVersions) {
  EXPECT_EQ(parseDosVersion("6.22"), 0x1606);
  EXPECT_EQ(parseDosVersion("4.00"), 0x0004);
  EXPECT_EQ(parseDosVersion("ffff"), 0xFFFF);
  for (const char* bad : {"6", "6.2", "6.222", "x.yy", "0.50", "-1.00", ""})
    EXPECT_EQ(parseDosVersion(bad), std::nullopt) << bad;
}

TEST(RunnerOptions, ErrorsNameTheProblem) {
  std::string longTail(127, 'x');
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--mono=yes"}, "no value"},
      {{"--drive"}, "needs a value"},
      {{"--drive", "Z=/tmp"}, "A to Y"},
      {{"--drive", "C=/no/such/dir/here"}, "not a directory"},
      {{"--cd", "WORK"}, "--cd"},
      {{"--env", "=x"}, "--env"},
      {{"--as", "KAVELO.EXE"}, "--as"},
      {{"--dos-version", "6.2"}, "--dos-version"},
      {{"--screen", "80by25"}, "--screen"},
      {{"--screen", "81x25"}, "81x25"},
      {{"--keys", "a{Bogus}"}, "{Bogus}"},
      {{longTail}, "126"},
  };
  for (const auto& [args, needle] : cases) {
    auto p = parse(args);
    std::string error = p ? "" : p.error();
    EXPECT_NE(error.find(needle), std::string::npos) << needle << ": " << error;
  }
}

TEST(RunnerOptions, HelpDocumentsEveryOptionAndTheKeyNotation) {
  std::string help = runnerHelp("kavelo", "KAVELO.EXE");
  for (const char* word : {"--drive", "--cd", "--env", "--as", "--dos-version", "--screen", "--mono", "--then",
                           "--keys", "--dump", "--dump-attrs", "--help", "{Enter}", "{C-Left}", "{{", "Z:\\KAVELO.EXE"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace pc

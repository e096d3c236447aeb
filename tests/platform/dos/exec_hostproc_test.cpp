// Host processes started by exec: arguments, output with DOS line ends, exit status.
#include <sys/stat.h>

#include "platform/dos/hostproc.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

std::filesystem::path writeScript(const TempDir& dir, const std::string& name, const std::string& body) {
  auto path = dir.path() / name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(HostProcess, PassesWordsRunsInDirectoryAndReturnsStatus) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "work");
  auto script = writeScript(dir, "s.sh", "echo \"[$1][$2][$#]\"; pwd; read x || echo no-input; exit 5\n");
  std::string out;
  auto status = hostproc::run(script, hostproc::splitWords("  a \tb  "), dir.path() / "work",
                              [&](std::string_view s) { out += s; });
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 5);
  std::string cwd = std::filesystem::canonical(dir.path() / "work").string();
  EXPECT_EQ(out, "[a][b][2]\r\n" + cwd + "\r\nno-input\r\n");
}

TEST(HostProcess, StandardErrorIsShownAndSignalsGiveHighCodes) {
  TempDir dir;
  auto script = writeScript(dir, "e.sh", "echo oops >&2; kill -9 $$\n");
  std::string out;
  auto status = hostproc::run(script, {}, {}, [&](std::string_view s) { out += s; });
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + 9);
  EXPECT_EQ(out, "oops\r\n");
}

TEST(HostProcess, OnlyExecutableRegularFilesQualify) {
  TempDir dir;
  auto script = writeScript(dir, "x.sh", "exit 0\n");
  std::ofstream(dir.path() / "plain.txt") << "text";
  EXPECT_TRUE(hostproc::isExecutable(script));
  EXPECT_FALSE(hostproc::isExecutable(dir.path() / "plain.txt"));
  EXPECT_FALSE(hostproc::isExecutable(dir.path()));
  EXPECT_FALSE(hostproc::isExecutable(dir.path() / "missing"));
}

TEST(HostProcess, FileThatCannotStartGivesNoStatus) {
  TempDir dir;
  auto path = dir.path() / "noshebang";
  std::ofstream(path) << "\x7f"
                         "ELF garbage";
  ::chmod(path.c_str(), 0755);
  EXPECT_FALSE(hostproc::run(path, {}, {}, nullptr));
}

class HostExecTest : public DosFixture {};

TEST_F(HostExecTest, ExecOfHostScriptShowsOutputOnConsoleAndReturnsStatus) {
  writeScript(c, "tool.sh", "echo \"tool $*\"; exit 12\n");
  uint16_t word = 0;
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    Regs r = exec(mm, entry.ds, "C:\\TOOL.SH", " one two");
    EXPECT_FALSE(r.cf()) << r.ax;
    word = exitCodeWord(mm);
    return 0;
  });
  boot();
  dos->run("Z:\\TOP.EXE", "");
  EXPECT_EQ(word, 12);
  EXPECT_NE(console.find("tool one two\r\n"), std::string::npos) << console;
}

// A file that is not executable on the host stands for the built-in program of its name; one
// that is executable runs itself, so a user's own program keeps precedence.
TEST_F(HostExecTest, PlaceholderRunsTheBuiltInOfItsNameAndAnExecutableFileRunsItself) {
  std::filesystem::create_directories(c.path() / "bin");
  writeFile("bin/tool.exe", "placeholder");
  addProgram("TOOL.EXE", [](Machine&, Regs&, Program&) { return 33; });
  std::vector<uint16_t> codes;
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    Regs r = exec(mm, entry.ds, "C:\\BIN\\TOOL.EXE", "");
    EXPECT_FALSE(r.cf()) << r.ax;
    codes.push_back(uint16_t(exitCodeWord(mm) & 0xFF));
    return 0;
  });
  boot();
  dos->run("Z:\\TOP.EXE", "");
  writeScript(c, "bin/tool.exe", "echo host tool; exit 44\n");
  dos->run("Z:\\TOP.EXE", "");
  EXPECT_EQ(codes, (std::vector<uint16_t>{33, 44}));
  EXPECT_EQ(console, "host tool\r\n");
}

}  // namespace
}  // namespace pc::test

// Host processes started by exec: arguments, output with DOS line ends, exit status.
#include <sys/stat.h>

#include "platform/dos/hostproc.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

// The stream is a temporary and closes at the end of its statement, before the file is run; Linux
// refuses to execute a file that is still open for writing. An existing file of the same name is
// replaced.
std::filesystem::path writeScript(const TempDir& dir, const std::string& name, const std::string& body) {
  auto path = dir.path() / name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(HostProcess, PassesWordsRunsInDirectoryAndReturnsStatus) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "work");
  // The script prints its first two words and their number, then its directory. Its read must meet
  // end of input at once, or the test would wait for a key.
  auto script = writeScript(dir, "s.sh", "echo \"[$1][$2][$#]\"; pwd; read x || echo no-input; exit 5\n");
  std::string out;
  auto status = hostproc::run(script, hostproc::splitWords("  a \tb  "), dir.path() / "work",
                              [&](std::string_view s) { out += s; });
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 5);
  // The path is resolved first because the temporary directory may lie behind a symbolic link,
  // while pwd prints the real one.
  std::string cwd = std::filesystem::canonical(dir.path() / "work").string();
  EXPECT_EQ(out, "[a][b][2]\r\n" + cwd + "\r\nno-input\r\n");
}

TEST(HostProcess, StandardErrorIsShownAndSignalsGiveHighCodes) {
  TempDir dir;
  // $$ is the shell itself, so the script dies from signal 9 and has no exit status of its own;
  // the result is 128 + 9 = 137.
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
  // Directories usually carry execute bits too, so the mode alone would not be enough.
  EXPECT_FALSE(hostproc::isExecutable(dir.path()));
  EXPECT_FALSE(hostproc::isExecutable(dir.path() / "missing"));
}

TEST(HostProcess, FileThatCannotStartGivesNoStatus) {
  TempDir dir;
  auto path = dir.path() / "noshebang";
  // The execute bit is set but the content cannot be loaded, so the start itself fails. That must
  // give an empty result, distinct from any exit status.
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
    // The whole word is kept: AL holds the exit status and AH the way the program ended, so
    // comparing with 12 also requires a normal end.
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
  // Replaces the placeholder while DOS stays booted, so the second run must look at the file's
  // mode afresh.
  writeScript(c, "bin/tool.exe", "echo host tool; exit 44\n");
  dos->run("Z:\\TOP.EXE", "");
  EXPECT_EQ(codes, (std::vector<uint16_t>{33, 44}));
  EXPECT_EQ(console, "host tool\r\n");
}

// What DOS writes never runs on the host: a host executable that a DOS program opens for
// writing loses its execute bits, and stays barred from running in that run even if the host
// gives them back; the built-in program of its name runs instead.
TEST_F(HostExecTest, FilesThatDosWroteNeverRunOnTheHost) {
  struct Case {
    const char* dir;
    uint16_t ax;
    uint16_t dx;  // 6Ch: what to do
  };
  // Three ways to get a writable handle: create, open for writing, and extended open, where 12h
  // means replace the file if it exists and create it if not.
  const Case cases[] = {{"CREATE", 0x3C00, 0}, {"OPEN", 0x3D01, 0}, {"EXTENDED", 0x6C00, 0x12}};
  addProgram("TOOL.EXE", [](Machine&, Regs&, Program&) { return 33; });
  // Programs are added once before boot, so TOP.EXE reads its case through this pointer, which
  // must be set before each run.
  const Case* current = nullptr;
  std::vector<uint16_t> codes;
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    std::string dosName = std::string("C:\\") + current->dir + "\\TOOL.EXE";
    auto host = c.path() / current->dir / "tool.exe";
    mm.mem().writez(FarPtr(entry.ds, 0x400), dosName);
    Regs r;
    r.ax = current->ax;
    // Read and write access for 6Ch; the other two calls do not use BX.
    r.bx = 2;
    r.ds = entry.ds;
    (r.ah == 0x6C ? r.si : r.dx) = 0x400;
    // 6Ch takes the name in DS:SI and its action in DX, where the older calls take the name in
    // DS:DX.
    if (r.ah == 0x6C) r.dx = current->dx;
    r = call21(mm, r);
    EXPECT_FALSE(r.cf());
    Regs w;
    w.ah = 0x40;
    w.bx = r.ax;
    w.cx = 20;
    w.ds = entry.ds;
    w.dx = 0x400;
    call21(mm, w);
    // call21 takes the registers by value, so BX still holds the handle for the close.
    w.ah = 0x3E;
    call21(mm, w);
    struct stat st;
    EXPECT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    // The first pass runs with the execute bits gone, the second with them restored. Exit code 33
    // shows that the built-in ran; the host script would give 44.
    for (int i = 0; i < 2; ++i) {
      if (i == 1) ::chmod(host.c_str(), 0755);  // the host makes it executable again
      Regs x = exec(mm, entry.ds, dosName, "");
      EXPECT_FALSE(x.cf()) << x.ax;
      codes.push_back(uint16_t(exitCodeWord(mm) & 0xFF));
    }
    return 0;
  });
  for (const Case& k : cases) {
    std::filesystem::create_directories(c.path() / k.dir);
    writeScript(c, std::string(k.dir) + "/tool.exe", "exit 44\n");
  }
  boot();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dir);
    current = &k;
    codes.clear();
    dos->run("Z:\\TOP.EXE", "");
    EXPECT_EQ(codes, (std::vector<uint16_t>{33, 33}));
  }
  EXPECT_EQ(console, "");
}

TEST_F(HostExecTest, FilesThatDosCreatesHaveNoExecuteBits) {
  // Fixes the mask so that the expected mode is exact: 0666 without 022 is 0644. The mask belongs
  // to the whole process, so it is put back at the end.
  mode_t saved = ::umask(022);
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    for (const char* name : {"C:\\A.SH", "C:\\B.SH"}) {
      mm.mem().writez(FarPtr(entry.ds, 0x400), name);
      Regs r;
      // name[3] is the letter after "C:\", so A.SH goes through create (3Ch) and B.SH through
      // create new (5Bh).
      r.ah = name[3] == 'A' ? 0x3C : 0x5B;
      r.ds = entry.ds;
      r.dx = 0x400;
      EXPECT_FALSE(call21(mm, r).cf()) << name;
    }
    return 0;
  });
  boot();
  dos->run("Z:\\TOP.EXE", "");
  for (const char* name : {"A.SH", "B.SH"}) {
    struct stat st;
    ASSERT_EQ(::stat((c.path() / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
  }
  ::umask(saved);
}

}  // namespace
}  // namespace pc::test

// Real DOS programs (tests/real, built with nasm) on ordane-pc, as a user runs them: at the
// prompt and as /C lines, with their output, files and exit codes; a resident program in front
// of DOS for native and real programs alike; a CD-ROM reader on the drive that TROVELLE and
// CDDRIVE serve; a keyboard hook; the screen; and the faults, each naming where it happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/host_command.h"
#include "tests/support/real_code.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using ordane::test::HostRun;
using ordane::test::shellQuoted;
using ordane::test::TempDir;

// The runner's own outcomes (see the README's table of exit statuses).
constexpr int kStatusMachineFault = 122;
constexpr int kStatusWatchdog = 124;

// Binary mode keeps CR LF pairs as they are, so expectations on files spell out "\r\n". A file
// that can't be opened reads as an empty string, and the caller's comparison fails.
std::string realFileText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class RealPrograms : public testing::Test {
 protected:
  // Puts all the programs in the root of C:, where the prompt and the /C lines find them by name.
  // copy_file throws when a program has not been built, so the test fails before anything runs.
  void SetUp() override {
    for (const char* name : {"HELLO.COM", "RELOC.EXE", "UPPER.COM", "CHECKUP.COM", "CDCHECK.COM", "KEYHOOK.COM",
                             "SCREEN.COM", "FAULTS.COM", "TICKTSR.COM", "TICKS.COM"})
      fs::copy_file(ordane::test::realProgram(name), c.path() / name);
  }

  // ordane-pc with C: on the temporary directory; `args` are more options and the DOS line.
  HostRun pc(const std::string& args) {
    // The paths are quoted here but `args` goes to the host's shell as it stands, so callers quote
    // whatever holds a backslash, brace or space.
    HostRun run = ordane::test::runHost(shellQuoted(ordane::test::builtExecutable("ordane-pc").string()) + " --drive " +
                                        shellQuoted("C=" + c.path().string()) + " " + args);
    // Output is compared without carriage returns, so expected text has a bare "\n"; files read
    // with realFileText keep theirs.
    std::erase(run.output, '\r');
    return run;
  }

  TempDir c;
};

TEST_F(RealPrograms, OneRunsAtThePromptPrintsReadsAKeyWritesAFileAndReturnsItsCode) {
  // The 7 is the key that HELLO waits for, and EXIT then ends the shell. The run's status is 0,
  // not 7: at the prompt, a program's code does not become the runner's.
  HostRun run = pc("--keys " + shellQuoted("HELLO{Enter}7EXIT{Enter}"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Hello from real code\nKey: 7\nwritten by HELLO.COM\n"), std::string::npos) << run.output;
  EXPECT_EQ(realFileText(c.path() / "HELLO.TXT"), "written by HELLO.COM\r\n");

  HostRun direct = pc("--keys 3 /C HELLO.COM");
  EXPECT_EQ(direct.status, 3) << "the program's exit code is the run's\n" << direct.output;
}

TEST_F(RealPrograms, AnExeInSegmentsIsRelocatedWhereItIsLoaded) {
  // Loaded low and, with a resident program below it, higher up: the relocations follow.
  for (const std::string& before : {std::string(), std::string(" --before 'C:\\UPPER.COM'")}) {
    // RELOC must give the same code and the same two lines in both rounds, although the resident
    // program moves its load address in the second.
    HostRun run = pc(before + " /C 'C:\\RELOC.EXE'");
    EXPECT_EQ(run.status, 42) << run.output;
    EXPECT_NE(run.output.find("RELOC: data segment reached\nRELOC: far procedure reached\n"), std::string::npos)
        << run.output;
  }
}

TEST_F(RealPrograms, AResidentHookOfDosIsInFrontOfNativeAndRealProgramsAlike) {
  // The ECHO text is typed in lower case, so finding it in capitals shows that the resident
  // handler changed it on its way out.
  HostRun run =
      pc("--before 'C:\\UPPER.COM' --keys " + shellQuoted("ECHO the shell is native{Enter}CHECKUP{Enter}EXIT{Enter}"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("upper resident\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("THE SHELL IS NATIVE\n"), std::string::npos)
      << "COMMAND.COM's own output went through the real handler\n"
      << run.output;
  EXPECT_NE(run.output.find("upper answers\n"), std::string::npos) << "its AH=09h text is no AH=40h write\n"
                                                                   << run.output;

  // The control for the run above: with nothing resident, CHECKUP gets no answer and exits with 1.
  HostRun without = pc("/C CHECKUP");
  EXPECT_EQ(without.status, 1) << "DOS itself does not answer FE00h\n" << without.output;
}

TEST_F(RealPrograms, AResidentTimerHookCountsTheTicksAndChainsToTheBios) {
  HostRun run = pc("--before 'C:\\TICKTSR.COM' /C TICKS");
  EXPECT_EQ(run.status, 0) << "its count kept up with the BIOS's, which it chains to\n" << run.output;
  EXPECT_NE(run.output.find("ticks counted\n"), std::string::npos) << run.output;
}

TEST_F(RealPrograms, TheKeyboardHookSeesEveryScanCodeAtPort60h) {
  // 1E, 30 and 2E are the make codes of A, B and C. The three lines must follow one another
  // directly, so a line for a key's release between them would fail the test.
  HostRun run = pc("--keys abc /C KEYHOOK");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("scan 1E key a\nscan 30 key b\nscan 2E key c\n"), std::string::npos) << run.output;
}

TEST_F(RealPrograms, WhatRealCodeWritesToVideoMemoryIsTheScreen) {
  fs::path dump = c.path() / "screen.txt", attrs = c.path() / "attrs.txt";
  HostRun run =
      pc("--dump " + shellQuoted(dump.string()) + " --dump-attrs " + shellQuoted(attrs.string()) + " /C SCREEN");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(realFileText(dump).substr(0, 10), "REAL CODE\n");
  // Each screen cell is two hex digits, so 18 characters cover the nine cells of "REAL CODE".
  // Attribute 1E is yellow on blue.
  EXPECT_EQ(realFileText(attrs).substr(0, 18), "1E1E1E1E1E1E1E1E1E");
}

TEST_F(RealPrograms, TheTraceShowsTheDosCallsOfRealCode) {
  fs::path trace = c.path() / "trace.txt";
  HostRun run = pc("--trace " + shellQuoted(trace.string()) + " --keys 5 /C HELLO");
  EXPECT_EQ(run.status, 5) << run.output;
  std::string log = realFileText(trace);
  // The file is created with attributes 0 and gets handle 5, the first one after DOS's five
  // standard handles 0 to 4.
  EXPECT_NE(log.find(" CX=0000 DS:DX=\"HELLO.TXT\" -> CF=0 AX=0005\n"), std::string::npos) << log;
  // Function 4Ch ends the program with the code in AL: key 5 gives AX=4C05 and the run's status 5.
  EXPECT_NE(log.find("  21h AX=4C05"), std::string::npos) << "nested under the exec\n" << log;
}

TEST_F(RealPrograms, FaultsEndTheRunNamingTheInstruction) {
  struct Case {
    const char* tail;
    int status;
    // Each message stops at "at ", so the address that follows it is not compared.
    const char* message;
  };
  const Case cases[] = {
      {"OPCODE", kStatusMachineFault, "invalid opcode at "},
      {"NOWHERE", kStatusMachineFault, "a jump into memory that does not exist at "},
      {"CLI", kStatusWatchdog, "with interrupts disabled, never waiting at "},
  };
  for (const Case& k : cases) {
    HostRun run = pc(std::string("/C 'FAULTS ") + k.tail + "'");
    EXPECT_EQ(run.status, k.status) << k.tail << "\n" << run.output;
    EXPECT_NE(run.output.find(k.message), std::string::npos) << k.tail << "\n" << run.output;
  }
  // A divide fault does not end the run. Both FAULTS lines come back to the prompt, where EXIT
  // gives status 0: the first is ended by DOS's handler, the second goes on after its own.
  HostRun divide = pc("--keys " + shellQuoted("FAULTS DIV{Enter}FAULTS HANDLED{Enter}EXIT{Enter}"));
  EXPECT_EQ(divide.status, 0) << divide.output;
  EXPECT_NE(divide.output.find("\nDivide overflow\n"), std::string::npos) << "DOS's own INT 0\n" << divide.output;
  EXPECT_NE(divide.output.find("divided after INT 0\n"), std::string::npos) << "the program's own\n" << divide.output;
}

class RealProgramsOnCd : public RealPrograms {
 protected:
  void SetUp() override {
    RealPrograms::SetUp();
    if (ordane::test::runHost("command -v genisoimage").status != 0) GTEST_SKIP() << "genisoimage is not installed";
    TempDir media;
    media.put("README.TXT", "read from the CD-ROM image\r\n");
    fs::copy_file(ordane::test::realProgram("HELLO.COM"), media.path() / "HELLO.COM");
    // The image lies beside C:'s directory, not in it: for /tmp/x it is /tmp/x.iso. Removing the
    // directory therefore leaves it behind, and TearDown has to delete it.
    image = c.path().parent_path() / (c.path().filename().string() + ".iso");
    HostRun made = ordane::test::runHost("genisoimage -quiet -V REALCD -o " + shellQuoted(image.string()) + " " +
                                         shellQuoted(media.path().string()));
    ASSERT_EQ(made.status, 0) << made.output;
  }
  // Runs after a skipped SetUp too. `image` is then still empty, and removing a path that does not
  // exist is no error.
  void TearDown() override { fs::remove(image); }
  fs::path image;
};

TEST_F(RealProgramsOnCd, ARealProgramReadsTheCdDriveAndRunsFromIt) {
  // The 4 is the key that HELLO reads, not the start of a command; EXIT is typed after it.
  HostRun run = pc("--cdrom " + shellQuoted(image.string()) + " --keys " +
                   shellQuoted("C:\\CDCHECK D:\\README.TXT{Enter}D:\\HELLO{Enter}4EXIT{Enter}"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("CD drives 1 from D:\nread from the CD-ROM image\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Hello from real code\nKey: 4\n"), std::string::npos)
      << "a program loaded from the CD-ROM drive\n"
      << run.output;
}

}  // namespace

// The install scenario on ordane-pc, as a user runs it: an install image made with genisoimage
// from the demo machine's media, attached with --cdrom; at the prompt D: shows the image, and
// KAVELO started there installs a package from it onto C: through VOLKIT.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/host_command.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using ordane::test::TempDir;

using ordane::test::HostRun;
using ordane::test::shellQuoted;

// The command's output with lines ended by LF, whichever line ends the runner writes.
HostRun host(const std::string& command) {
  // Expected texts can then be written with \n alone. Contents of files read with hostText keep
  // their \r\n.
  HostRun run = ordane::test::runHost(command);
  std::erase(run.output, '\r');
  return run;
}

// Binary mode keeps each CR of a DOS text. A file that cannot be opened gives an empty string, so
// a missing file shows up as a failed comparison of contents.
std::string hostText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Without ORDANE_SOURCE the root is found by going two directories up from tests/apps, where this
// source lies. If the compiler was given a relative path, that holds only when the test runs from
// the directory of the build.
fs::path repoDir() {
  const char* s = std::getenv("ORDANE_SOURCE");
  return s ? fs::path(s) : fs::path(__FILE__).parent_path() / ".." / "..";
}

class OrdanePc : public testing::Test {
 protected:
  void SetUp() override {
    exe = ordane::test::builtExecutable("ordane-pc");
    ASSERT_TRUE(fs::exists(exe)) << exe;
    fs::path demo = repoDir() / "examples" / "demo-machine";
    fs::copy(demo / "C", work.path() / "C", fs::copy_options::recursive);
    if (host("command -v genisoimage").status != 0) GTEST_SKIP() << "genisoimage is not installed";
    image = work.path() / "install.iso";
    HostRun made = host("genisoimage -quiet -V ORDANE_INSTALL -o " + shellQuoted(image.string()) + " " +
                        shellQuoted((demo / "D").string()));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // The PC with C: on the copy and the image attached, typing `keys`.
  HostRun pc(const std::string& keys, const std::string& more = "") {
    // `more` goes to the shell unquoted so that it can hold several options; a caller must quote
    // the values inside it. The keys are quoted here, which keeps their spaces, braces and
    // backslashes intact.
    return host(shellQuoted(exe.string()) + " --drive " + shellQuoted("C=" + (work.path() / "C").string()) +
                " --cdrom " + shellQuoted(image.string()) + " " + more + " --keys " + shellQuoted(keys));
  }

  // The PC started with `args` and TMPDIR set to `tmp`, its keys from a pipe that stays open and
  // its output into `output`: once it waits at the prompt, it gets `sig`. Its exit status, or
  // -1 when it did not exit within 20 s.
  int signalledAtThePrompt(int sig, const fs::path& tmp, std::vector<std::string> args, std::string& output) {
    fs::path log = work.path() / "pc-output.txt";
    fs::remove(log);
    int keys[2];
    if (::pipe(keys) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(keys[0], 0);
      int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      for (int s : {SIGTERM, SIGHUP, SIGINT}) std::signal(s, SIG_DFL);
      args.insert(args.begin(), exe.string());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(keys[0]);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hostText(log).find("C:\\>") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(child, sig);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(child, &status, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      status = -1;
    }
    ::close(keys[1]);
    output = hostText(log);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir work;
  fs::path exe, image;
};

// Three {Down} go from the first group to the fourth, {Tab} enters the packages, the space marks
// one, and two more {Tab} reach OK. A change to the order of groups or fields in KAVELO breaks
// this key sequence.
TEST_F(OrdanePc, TheImageIsDriveDAndKaveloInstallsAPackageFromItOntoC) {
  // At the prompt: D:, DIR; then KAVELO from D:, the fourth group (Games), its first package
  // marked, OK.
  HostRun run = pc("D:{Enter}DIR{Enter}KAVELO{Enter}{Down}{Down}{Down}{Tab} {Tab}{Tab}{Enter}EXIT{Enter}");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Drive D: = TROV-ELL unit 0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Volume in drive D is ORDANE_INST\n Directory of D:\\\n\n"
                            "PACKAGES     <DIR>  "),
            std::string::npos)
      << run.output;
  // The leading \n ties the name to the start of a line, as DIR prints it.
  EXPECT_NE(run.output.find("\nPKGINFO      <DIR>  "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Installing MINES from D:\\PACKAGES\\GAMES\\MINES.zip\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("MINES installed: 3 files.\n"), std::string::npos) << run.output;

  fs::path dosdir = work.path() / "C" / "ORDANE";
  // The whole list is compared, and its three lines agree with the "3 files" reported above.
  EXPECT_EQ(hostText(dosdir / "PACKAGES" / "MINES.LST"),
            "BIN\\MINES.EXE\r\nDOC\\MINES\\README.TXT\r\nAPPINFO\\MINES.LSM\r\n");
  // rfind with position 0 tests a prefix: the file must begin with this line, whatever follows it.
  EXPECT_EQ(hostText(dosdir / "BIN" / "MINES.EXE").rfind("MINES.EXE: Mine sweeper 2.1\r\n", 0), 0u);
  EXPECT_TRUE(fs::exists(dosdir / "APPINFO" / "MINES.LSM"));
  EXPECT_FALSE(fs::exists(work.path() / "C" / "TEMP" / "VOLKIT.BAT"));
}

TEST_F(OrdanePc, TheMediasRealDosProgramRunsOnceKaveloInstalledIt) {
  // KAVELO from D:, the sixth group (UTIL), its second package (SYSINFO) marked, OK; then the
  // program, which is real DOS code, at the prompt.
  HostRun run =
      pc("D:{Enter}KAVELO{Enter}{Down}{Down}{Down}{Down}{Down}{Tab}{Down} {Tab}{Tab}{Enter}"
         "C:{Enter}SYSINFO{Enter}EXIT{Enter}");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("SYSINFO installed: 3 files.\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("C:\\>SYSINFO\nSYSINFO 1.0: DOS 6.22, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" KB of conventional memory free, CD-ROM drives from D:\n"), std::string::npos)
      << run.output;
}

TEST_F(OrdanePc, TheDriveOfTheImagesIsReadOnlySoTheUsersImageStaysAsItWas) {
  // Taken ahead of the run, so that the comparison afterwards covers every byte of the image. The
  // first COPY aims at the image's own name on Y:, the second at a new one: neither replacing nor
  // creating may work.
  const std::string before = hostText(image);
  HostRun run =
      pc("CDREAD /D:TROV-ELL COPY \\PKGINFO\\FIND.TXT Y:\\INSTALL.ISO{Enter}"
         "CDREAD /D:TROV-ELL COPY \\PKGINFO\\FIND.TXT Y:\\NEW.TXT{Enter}EXIT{Enter}");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(hostText(image), before);
  EXPECT_NE(run.output.find("CDREAD: cannot create Y:\\INSTALL.ISO\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CDREAD: cannot create Y:\\NEW.TXT\n"), std::string::npos) << run.output;
}

TEST_F(OrdanePc, DriveZHoldsEveryProgramAndASecondImageIsDriveE) {
  // A name with spaces and more than eight characters before the dot does not fit DOS's 8.3 form,
  // so a short name, CDROM1.ISO, is expected on Y:.
  fs::path second = work.path() / "an image with a long name.iso";
  fs::copy_file(image, second);
  HostRun run = host(shellQuoted(exe.string()) + " --drive " + shellQuoted("C=" + (work.path() / "C").string()) +
                     " --cdrom " + shellQuoted(image.string()) + " --cdrom " + shellQuoted(second.string()) +
                     " --keys 'DIR Z:{Enter}DIR E:\\PKGINFO\\PICO.TXT{Enter}EXIT{Enter}'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Y:\\CDROM1.ISO"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Drive E: = TROV-ELL unit 1\n"), std::string::npos) << run.output;
  // DIR pads a name to eight characters and puts a space before the extension, so COMMAND is
  // followed by two spaces and TROVELLE by one.
  for (const char* name : {"COMMAND  COM", "KAVELO   EXE", "TROVELLE EXE", "PELLAR   EXE", "CDREAD   COM",
                           "CDDRIVE  COM", "VOLKIT   EXE", "MPUPLAY  COM"})
    EXPECT_NE(run.output.find(std::string("\n") + name), std::string::npos) << name << "\n" << run.output;
  EXPECT_NE(run.output.find("\nPICO     TXT"), std::string::npos) << run.output;
}

// SIGTERM, SIGHUP or SIGINT while the PC waits at its prompt: the run ends with 128 + the
// signal, the private directory of the image is gone, and each output is there whole (the
// screen as the signal found it, the MIDI file of what was played) with nothing beside it.
TEST_F(OrdanePc, ASignalEndsThePcWithItsOutputsWholeAndNoImageDirectoryLeft) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir tmp, outputs;
    fs::path dump = outputs.path() / "screen.txt", smf = outputs.path() / "out.mid";
    std::string output;
    int status = signalledAtThePrompt(
        sig, tmp.path(),
        {"--drive", "C=" + (work.path() / "C").string(), "--cdrom", image.string(), "--dump", dump.string(),
         "--midi-out", smf.string(), "--status-file", (outputs.path() / "status").string()},
        output);
    EXPECT_EQ(status, 128 + sig) << strsignal(sig) << "\n" << output;
    EXPECT_NE(output.find(std::string("stopped by SIG") + sigabbrev_np(sig)), std::string::npos) << output;
    EXPECT_TRUE(fs::is_empty(tmp.path())) << strsignal(sig) << ": " << fs::directory_iterator(tmp.path())->path();
    const std::string screen = hostText(dump);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << screen;
    EXPECT_EQ(hostText(smf).substr(0, 4), "MThd");
    EXPECT_EQ(hostText(outputs.path() / "status"), "signal " + std::to_string(128 + sig) + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(outputs.path()), {}), 3) << strsignal(sig);
  }
}

TEST_F(OrdanePc, CdromFindsFreeLettersAroundMappedDrivesAndRefusesAMissingImage) {
  HostRun missing = host(shellQuoted(exe.string()) + " --cdrom " + shellQuoted((work.path() / "none.iso").string()) +
                         " --keys 'EXIT{Enter}'");
  EXPECT_EQ(missing.status, 125);
  EXPECT_NE(missing.output.find("none.iso: not a file"), std::string::npos) << missing.output;
  // With D:, E: and Y: mapped, the image is on X: and its drive is F:.
  std::string mapped;
  for (char d : {'D', 'E', 'Y'}) mapped += " --drive " + shellQuoted(std::string(1, d) + "=" + work.path().string());
  HostRun around = pc("F:{Enter}DIR{Enter}EXIT{Enter}", mapped);
  EXPECT_EQ(around.status, 0) << around.output;
  EXPECT_NE(around.output.find("X:\\INSTALL.ISO"), std::string::npos) << around.output;
  EXPECT_NE(around.output.find(" Directory of F:\\"), std::string::npos) << around.output;
  HostRun help = host(shellQuoted(exe.string()) + " --help");
  EXPECT_NE(help.output.find("--cdrom FILE.ISO"), std::string::npos) << help.output;
}

}  // namespace

// The real KAVELO program on a stepped PC with a small installed system on C: and install media
// on D:, driven by typed keys. The screen is recorded each time the program asks for the next
// key, so a test sees what the user saw after every key.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/ui/program.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/host/keynotation.h"
#include "platform/host/screen_text.h"
#include "platform/programs/volkit.h"
#include "platform/shell/command.h"
#include "tests/editor/dos_fault.h"
#include "tests/support/temp_drives.h"

namespace kavelo::testing {

namespace fs = std::filesystem;

// A text screen read with the layout's 1-based columns and rows.
struct Shot {
  pc::TextScreen s;
  bool installerTheme = false;  // the margins of the installer's theme (/ZEL)
  uint8_t Char(int col, int row) const { return uint8_t(s.cell(col - 1, row - 1)); }
  uint8_t Attr(int col, int row) const { return uint8_t(s.cell(col - 1, row - 1) >> 8); }
  // Columns `from` to `to` of a row as code page 437 bytes.
  std::string Text(int row, int from, int to) const {
    std::string t;
    for (int x = from; x <= to; ++x) t += char(Char(x, row));
    return t;
  }
  // A whole row without its trailing blanks.
  std::string Row(int row) const {
    std::string t = Text(row, 1, s.columns);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // The state mark of row i (0-based) of the group or package panel.
  char GroupMark(int i) const { return installerTheme ? char(Char(9, 5 + i)) : char(Char(5, 3 + i)); }
  char PackageMark(int i) const { return installerTheme ? char(Char(28, 5 + i)) : char(Char(24, 3 + i)); }
  bool Has(const std::string& text) const {
    for (int y = 1; y <= s.rows; ++y)
      if (Row(y).find(text) != std::string::npos) return true;
    return false;
  }
};

// The keys of a run, each one recorded as the program takes it.
class RecordingKeys : public pc::KeySource {
 public:
  RecordingKeys(pc::Machine& m, std::vector<pc::KeyStroke> keys, std::vector<Shot>& shots)
      : m_(m), keys_(std::move(keys)), shots_(shots) {}
  std::optional<pc::KeyStroke> next() override {
    if (pos_ >= keys_.size()) return std::nullopt;
    shots_.push_back({pc::readTextScreen(m_.mem())});
    return keys_[pos_++];
  }
  bool exhausted() const override { return pos_ >= keys_.size(); }

 private:
  pc::Machine& m_;
  std::vector<pc::KeyStroke> keys_;
  size_t pos_ = 0;
  std::vector<Shot>& shots_;
};

class EditorRig : public ::testing::Test {
 protected:
  EditorRig() {
    extraPrograms.add(pc::commandInterpreterProgram());
    extraPrograms.add(pc::volkitProgram());
    drives.dir("C");
  }

  void Put(const std::string& rel, const std::string& content = "") { drives.put(rel, content); }
  std::string Read(const std::string& rel) const { return drives.read(rel); }
  bool Exists(const std::string& rel) const { return fs::exists(root / rel); }

  static std::string Lsm(const std::string& title, const std::string& version, const std::string& description) {
    return "Begin3\r\nTitle: " + title + "\r\nVersion: " + version + "\r\nDescription: " + description + "\r\nEnd\r\n";
  }

  // The system most tests use. C: holds Ordane under C:\ORDANE with EDIT 1.2, FIND 2.0, MORE 1.0,
  // COMMAND, KERNEL, ROVANT and OLD (no longer on the media) installed. D:\PACKAGES holds BASE
  // (COMMAND, KERNEL, ROVANT, with an index) and UTIL (EDIT 1.3, FIND 1.9, MORE 1.0, XCOPY 3.0
  // described by D:\PKGINFO).
  void StandardSystem() {
    Put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
    fs::create_directories(root / "C/TEMP");
    for (const char* name : {"EDIT", "FIND", "MORE", "COMMAND", "KERNEL", "ROVANT", "OLD"})
      Put(std::string("C/ORDANE/PACKAGES/") + name + ".LST", std::string("BIN\\") + name + ".EXE\r\n");
    Put("C/ORDANE/APPINFO/EDIT.LSM", Lsm("Editor", "1.2", "The editor."));
    Put("C/ORDANE/APPINFO/FIND.LSM", Lsm("Find", "2.0", "Finds text."));
    Put("C/ORDANE/APPINFO/MORE.LSM", Lsm("More", "1.0", "Pages text."));
    Put("C/ORDANE/APPINFO/OLD.LSM", Lsm("Old tool", "0.1", "Gone from the media."));
    for (const char* name : {"COMMAND", "KERNEL", "ROVANT"}) Put(std::string("D/PACKAGES/BASE/") + name + ".ZIP");
    Put("D/PACKAGES/BASE/INDEX.LST",
        "QZ-REPOV1\t1\tbase system\r\ncommand\t1.0\tThe command interpreter\r\nkernel\t2.0\tThe kernel\r\n"
        "rovant\t1.0\tThe package tools\r\n");
    for (const char* name : {"EDIT", "FIND", "MORE", "XCOPY"}) Put(std::string("D/PACKAGES/UTIL/") + name + ".ZIP");
    Put("D/PKGINFO/EDIT.TXT",
        "Begin3\r\nTitle: Editor\r\nVersion: 1.3\r\nAuthor: Ann Author\r\nCopying-policy: GPL\r\n"
        "Description: A text editor.\r\nEnd\r\nBIN\\EDIT.EXE\r\nDOC\\EDIT.TXT\r\n");
    Put("D/PKGINFO/FIND.TXT", Lsm("Find", "1.9", "Finds text in files."));
    Put("D/PKGINFO/MORE.TXT", Lsm("More", "1.0", "Pages through text."));
    Put("D/PKGINFO/XCOPY.TXT", Lsm("Xcopy", "3.0", "Copies trees."));
  }

  // A copy of the demo machine (examples/demo-machine) as drives C: and D:, started from the
  // root of D: as its run-kavelo.sh does.
  void DemoMachine() {
    const fs::path demo = fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "examples" / "demo-machine";
    ASSERT_TRUE(fs::is_directory(demo / "D")) << demo;
    fs::remove_all(root / "C");
    fs::copy(demo / "C", root / "C", fs::copy_options::recursive);
    fs::copy(demo / "D", root / "D", fs::copy_options::recursive);
    environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP"};
    startDirectory = "D:\\";
  }

  // Starts C:\KAVELO.EXE with the DOS command tail and types `keys` (--keys notation). Returns
  // the exit code, or kWaiting when the program still waited for a key after the last one.
  int Run(const std::string& keys, const std::string& tail = "", pc::BiosConfig screen = {}) {
    pc::KeyParse parsed = pc::parseKeyNotation(keys);
    EXPECT_EQ(parsed.error, "") << keys;
    shots.clear();
    pc::Machine m;
    pc::Bios bios(m, screen);
    RecordingKeys source(m, parsed.keys, shots);
    bios.keyboard().setSource(&source);
    pc::ProgramRegistry registry = extraPrograms;
    registry.add(programInfo(heapBudget));
    pc::DosConfig config;
    drives.mapInto(config.drives);
    config.startDirectory = startDirectory;
    config.environment = environment;
    config.programs = &registry;
    config.readOnlyDrives = readOnlyDrives;
    config.consoleOut = [this](std::string_view s) { console += s; };
    pc::Dos dos(m, config);
    if (dosFault) InstallDosFault(m, dosFault);
    console.clear();
    int rc;
    try {
      rc = dos.run("C:\\KAVELO.EXE", tail, registry.find("KAVELO.EXE")).value();
    } catch (const pc::RunEnded&) {
      rc = kWaiting;
    }
    last = {pc::readTextScreen(m.mem())};
    std::string upper = tail;
    for (char& ch : upper) ch = char(std::toupper((unsigned char)ch));
    const bool installer = upper.find("/ZEL") != std::string::npos;
    for (Shot& shot : shots) shot.installerTheme = installer;
    last.installerTheme = installer;
    return rc;
  }

  // The screen before key `i` was taken (0-based); after the last key, the final screen.
  const Shot& Before(size_t i) const { return i < shots.size() ? shots[i] : last; }

  // Runs `lead` and then `key` n times; the marks read by `mark` after the lead and after each
  // of the n keys.
  std::string MarksAfterEach(const std::string& lead, const std::string& key, int n, const std::string& tail,
                             const std::function<char(const Shot&)>& mark) {
    std::string keys = lead;
    for (int i = 0; i < n; ++i) keys += key;
    Run(keys, tail);
    const size_t first = pc::parseKeyNotation(lead).keys.size(), step = pc::parseKeyNotation(key).keys.size();
    std::string marks;
    for (int i = 0; i <= n; ++i) marks += mark(Before(first + size_t(i) * step));
    return marks;
  }

  static constexpr int kWaiting = -1000;
  ordane::test::TempDrives drives{"kavelo-editor"};
  const fs::path& root = drives.path();
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP",
                                          "FMEDIA=D:\\PACKAGES"};
  std::string startDirectory = "C:\\";
  uint32_t heapBudget = Heap::kDefaultBudget;
  std::set<char> readOnlyDrives;
  DosFault dosFault;  // in front of DOS for the whole run
  pc::ProgramRegistry extraPrograms;
  std::vector<Shot> shots;  // before each key
  Shot last;                // at the end of the run
  std::string console;
};

}  // namespace kavelo::testing

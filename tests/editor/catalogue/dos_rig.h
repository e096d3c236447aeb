// A stepped PC with BIOS and DOS whose drives are temporary host directories, and a test
// program that builds a Kavelo inside DOS (with its PSP) and runs a test body on it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/kavelo.h"
#include "editor/toolkit/screen.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/fs_host.h"
#include "tests/support/stepped_pc.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_program.h"

namespace kavelo::testing {

namespace fs = std::filesystem;

// A temporary host directory tree (tests/support), one directory per drive letter.
class HostTree : public ordane::test::TempDrives {
 public:
  HostTree() : TempDrives("kavelo-cat") {}
  // Hides a file or directory through its DOS attributes; false when the host file system
  // keeps no user extended attributes.
  bool hide(std::string_view rel) const {
    fs::path p = path() / fs::path(std::string(rel));
    return pc::fshost::supportsUserXattr(p.parent_path()) &&
           pc::fshost::setAttributes(p, pc::dosattr::kHidden | pc::dosattr::kArchive);
  }
};

// The machine, and a way to run a body of test code as the KAVELO program under DOS.
struct DosRig {
  HostTree tree;
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  std::string startDirectory = "C:\\";
  std::string programPath = "C:\\KAVELO.EXE";
  pc::BiosConfig bios;
  std::map<char, fs::path> drives;        // drives mapped elsewhere than the tree
  std::vector<pc::ProgramInfo> programs;  // built-in programs beside KAVELO (COMMAND.COM, ...)
  bool consoleToScreen = false;           // CON output through the BIOS, not into `console`

  DosRig() { tree.dir("C"); }

  // Runs `body` inside the program; returns the exit code (the body may end the program with
  // Halt). `prepare` runs on the fresh Kavelo before the body, e.g. to set options.
  int Run(const std::function<void(Kavelo&)>& body) {
    pc::ProgramRegistry registry;
    std::string fileName = programPath.substr(programPath.rfind('\\') + 1);
    registry.add(ordane::test::testProgram(
        fileName,
        [&body](pc::Machine& m, pc::Regs& entry, pc::Program& self) {
          Kavelo k(m, self);
          AttachServices(k.svc, entry.ds, pc::FarPtr(uint16_t(entry.ds + 0x20), 0));
          InitScreen(k.tk);
          body(k);
          return 0;
        },
        0x2000));
    for (const pc::ProgramInfo& p : programs) registry.add(p);
    pc::DosConfig cfg;
    tree.mapInto(cfg.drives);
    for (const auto& [letter, dir] : drives) cfg.drives[letter] = dir;
    cfg.startDirectory = startDirectory;
    cfg.environment = environment;
    cfg.programs = &registry;
    if (!consoleToScreen) cfg.consoleOut = [this](std::string_view s) { console += s; };
    ordane::test::SteppedPc machine(std::move(cfg), bios);
    screen.clear();
    int code = machine.dos.run(programPath, "", registry.find(fileName)).value();
    screen = ScreenRow(machine.m, 0);
    for (int y = 1; y < 25; ++y) screen += "\n" + ScreenRow(machine.m, y);
    return code;
  }

  void Env(const std::string& nameValue) { environment.push_back(nameValue); }

  static std::string ScreenRow(pc::Machine& m, int y) {
    std::string row;
    for (int x = 0; x < 80; ++x) row += char(m.mem().rb(0xB8000u + uint32_t((y * 80 + x) * 2)));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }

  std::string console;  // what went to the CON device
  std::string screen;   // the text screen after the run, rows joined by "\n"
};

// The attribute of the cell at (x, y) of an 80-column text screen.
inline uint8_t CellAttr(Kavelo& k, int x, int y) { return k.m.mem().rb(0xB8000u + uint32_t((y * 80 + x) * 2 + 1)); }

}  // namespace kavelo::testing

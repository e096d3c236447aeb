// A stepped PC with BIOS and DOS whose drives are temporary host directories, and a test
// program that builds a Kavelo inside DOS (with its PSP) and runs a test body on it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/kavelo.h"
#include "editor/toolkit/screen.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/fs_host.h"

namespace kavelo::testing {

namespace fs = std::filesystem;

// A temporary host directory tree, removed at the end.
class HostTree {
 public:
  HostTree() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kavelo-cat-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
  }
  ~HostTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  const fs::path& root() const { return root_; }
  // A drive's host directory: root/<letter>.
  fs::path drive(char letter) const { return root_ / std::string(1, letter); }
  // Writes a file under the tree; `rel` uses "/" and starts with the drive letter ("C/A/B.TXT").
  fs::path put(std::string_view rel, std::string_view content = "") {
    fs::path p = root_ / fs::path(std::string(rel));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return p;
  }
  fs::path dir(std::string_view rel) {
    fs::path p = root_ / fs::path(std::string(rel));
    fs::create_directories(p);
    return p;
  }
  // A file's bytes; "" when it does not exist.
  std::string read(std::string_view rel) const {
    std::ifstream in(root_ / fs::path(std::string(rel)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Hides a file or directory through its DOS attributes; false when the host file system
  // keeps no user extended attributes.
  bool hide(std::string_view rel) {
    fs::path p = root_ / fs::path(std::string(rel));
    return pc::fshost::supportsUserXattr(p.parent_path()) &&
           pc::fshost::setAttributes(p, pc::fshost::kAttrHidden | pc::fshost::kAttrArchive);
  }

 private:
  fs::path root_;
};

// The machine, and a way to run a body of test code as the KAVELO program under DOS.
struct DosRig {
  HostTree tree;
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  std::string startDirectory = "C:\\";
  std::string programPath = "C:\\KAVELO.EXE";
  pc::BiosConfig bios;
  std::map<char, fs::path> drives;  // drives mapped elsewhere than the tree
  std::vector<pc::ProgramInfo> programs;  // built-in programs beside KAVELO (COMMAND.COM, ...)
  bool consoleToScreen = false;           // CON output through the BIOS, not into `console`

  DosRig() { tree.dir("C"); }

  // Runs `body` inside the program; returns the exit code (the body may end the program with
  // Halt). `prepare` runs on the fresh Kavelo before the body, e.g. to set options.
  int Run(const std::function<void(Kavelo&)>& body) {
    pc::Machine m;
    pc::Bios b(m, bios);
    pc::ProgramRegistry registry;
    pc::ProgramInfo info;
    info.fileName = fs::path(programPath).filename().string();
    size_t slash = programPath.rfind('\\');
    if (slash != std::string::npos) info.fileName = programPath.substr(slash + 1);
    info.paragraphs = 0x2000;
    info.create = [&body]() -> std::unique_ptr<pc::Program> { return std::make_unique<BodyProgram>(body); };
    registry.add(info);
    for (const pc::ProgramInfo& p : programs) registry.add(p);
    pc::DosConfig cfg;
    for (char d = 'A'; d <= 'Y'; ++d)
      if (fs::is_directory(tree.drive(d))) cfg.drives[d] = tree.drive(d);
    for (const auto& [letter, dir] : drives) cfg.drives[letter] = dir;
    cfg.startDirectory = startDirectory;
    cfg.environment = environment;
    cfg.programs = &registry;
    if (!consoleToScreen) cfg.consoleOut = [this](std::string_view s) { console += s; };
    pc::Dos dos(m, cfg);
    screen.clear();
    int code = dos.run(programPath, "", registry.find(info.fileName));
    screen = ScreenRow(m, 0);
    for (int y = 1; y < 25; ++y) screen += "\n" + ScreenRow(m, y);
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

 private:
  struct BodyProgram : pc::Program {
    explicit BodyProgram(const std::function<void(Kavelo&)>& b) : body(b) {}
    int main(pc::Machine& m, pc::Regs& entry) override {
      Kavelo k(m, *this);
      AttachServices(k.svc, entry.ds, pc::FarPtr(uint16_t(entry.ds + 0x20), 0));
      InitScreen(k.tk);
      body(k);
      return 0;
    }
    const std::function<void(Kavelo&)>& body;
  };
};

}  // namespace kavelo::testing

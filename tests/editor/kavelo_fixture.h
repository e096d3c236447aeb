// A stepped PC with BIOS and DOS whose drives are temporary host directories, and a way to run
// a piece of test code as the KAVELO program under DOS: the code gets a fresh Kavelo attached
// to the program's own PSP and memory block, exactly as the program entry gives it.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/kavelo.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace kavelo::testing {

namespace fs = std::filesystem;

// Host directories for drives, removed at the end.
class TempDrives {
 public:
  TempDrives() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("kavelo_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));  // unique across parallel test processes
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~TempDrives() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  fs::path drive(char letter) const { return root_ / std::string(1, letter); }
  // "C/DOS/X.TXT": a file under drive C:, with its directories.
  fs::path file(std::string_view rel, std::string_view content = "") const {
    fs::path p = root_ / std::string(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return p;
  }
  fs::path dir(std::string_view rel) const {
    fs::path p = root_ / std::string(rel);
    fs::create_directories(p);
    return p;
  }
  std::string read(std::string_view rel) const {
    std::ifstream in(root_ / std::string(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path root_;
};

// A built-in program whose main is a function.
class FunctionProgram : public pc::Program {
 public:
  using Main = std::function<int(pc::Machine&, pc::Regs&)>;
  explicit FunctionProgram(Main fn) : fn_(std::move(fn)) {}
  int main(pc::Machine& m, pc::Regs& entry) override { return fn_(m, entry); }

 private:
  Main fn_;
};

// Runs test code as a DOS program (by default C:\KAVELO.EXE) on a fresh machine.
class DosProgramTest : public ::testing::Test {
 protected:
  using Body = std::function<void(pc::Machine&, pc::Program&, uint16_t psp)>;

  DosProgramTest() { drives.dir("C"); }

  // Another built-in program on the program drive Z:, for child-program runs.
  void AddProgram(const std::string& fileName, FunctionProgram::Main fn) {
    pc::ProgramInfo info;
    info.fileName = fileName;
    info.paragraphs = 0x100;
    info.create = [fn] { return std::make_unique<FunctionProgram>(fn); };
    registry.add(std::move(info));
  }

  // Runs `body` as the program started with the command tail `tail`; returns the exit code
  // (the body may end the program through Halt). Drives are the letters that have a directory.
  int RunBody(const Body& body, std::string_view tail) {
    pc::Machine machine;
    pc::Bios bios(machine);
    pc::ProgramRegistry programs = registry;
    pc::ProgramInfo self;
    self.fileName = programPath.substr(programPath.rfind('\\') + 1);
    self.paragraphs = 0x1000;
    self.create = [&body]() -> std::unique_ptr<pc::Program> { return std::make_unique<BodyProgram>(body); };
    programs.add(self);
    pc::DosConfig cfg;
    for (char d = 'A'; d <= 'Y'; ++d)
      if (fs::is_directory(drives.drive(d))) cfg.drives[d] = drives.drive(d);
    cfg.version = version;
    cfg.startDirectory = startDirectory;
    cfg.environment = environment;
    cfg.programs = &programs;
    cfg.consoleOut = [this](std::string_view s) { console += s; };
    pc::Dos dos(machine, cfg);
    console.clear();
    return dos.run(programPath, tail, &programs.all().back());
  }

  TempDrives drives;
  pc::ProgramRegistry registry;
  uint16_t version = 0x1606;
  std::string startDirectory = "C:\\";
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  std::string programPath = "C:\\KAVELO.EXE";
  uint32_t heapBudget = 0;  // 0: the default
  std::string console;      // what went to the CON device

 private:
  struct BodyProgram : pc::Program {
    explicit BodyProgram(const Body& b) : body(b) {}
    int main(pc::Machine& m, pc::Regs& entry) override {
      body(m, *this, entry.ds);
      return 0;
    }
    const Body& body;
  };
};

// The services alone, attached to the program's memory block as the program entry does.
class ServicesTest : public DosProgramTest {
 protected:
  int Run(const std::function<void(Services&)>& body, std::string_view tail = "") {
    return RunBody(
        [&](pc::Machine& m, pc::Program&, uint16_t psp) {
          Services svc(m, heapBudget ? heapBudget : Heap::kDefaultBudget);
          AttachServices(svc, psp, pc::FarPtr(uint16_t(psp + kTransferParagraphs), 0));
          body(svc);
        },
        tail);
  }
};

// A whole Kavelo, attached to the program's memory block as the program entry does.
class KaveloTest : public DosProgramTest {
 protected:
  int Run(const std::function<void(Kavelo&)>& body, std::string_view tail = "") {
    return RunBody(
        [&](pc::Machine& m, pc::Program& self, uint16_t psp) {
          Kavelo k(m, self);
          AttachProgramMemory(k, psp);
          if (heapBudget) k.svc.heap = Heap(heapBudget);
          body(k);
        },
        tail);
  }
};

}  // namespace kavelo::testing

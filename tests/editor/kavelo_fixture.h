// A stepped PC with BIOS and DOS whose drives are temporary host directories, and a way to run
// a piece of test code as the KAVELO program under DOS: the code gets a fresh Kavelo attached
// to the program's own PSP and memory block, exactly as the program entry gives it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/kavelo.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "tests/support/stepped_pc.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_program.h"

namespace kavelo::testing {

namespace fs = std::filesystem;

using ordane::test::TempDrives;

// Runs test code as a DOS program (by default C:\KAVELO.EXE) on a fresh machine.
class DosProgramTest : public ::testing::Test {
 protected:
  using Body = std::function<void(pc::Machine&, pc::Program&, uint16_t psp)>;

  DosProgramTest() { drives.dir("C"); }

  // Another built-in program on the program drive Z:, for child-program runs.
  void AddProgram(const std::string& fileName, std::function<int(pc::Machine&, pc::Regs&)> fn) {
    registry.add(ordane::test::testProgram(
        fileName, [fn = std::move(fn)](pc::Machine& m, pc::Regs& entry, pc::Program&) { return fn(m, entry); }));
  }

  // Runs `body` as the program started with the command tail `tail`; returns the exit code
  // (the body may end the program through Halt). Drives are the letters that have a directory.
  int RunBody(const Body& body, std::string_view tail) {
    pc::ProgramRegistry programs = registry;
    programs.add(ordane::test::testProgram(
        programPath.substr(programPath.rfind('\\') + 1),
        [&body](pc::Machine& m, pc::Regs& entry, pc::Program& self) {
          body(m, self, entry.ds);
          return 0;
        },
        0x1000));
    pc::DosConfig cfg;
    drives.mapInto(cfg.drives);
    cfg.version = version;
    cfg.startDirectory = startDirectory;
    cfg.environment = environment;
    cfg.programs = &programs;
    cfg.readOnlyDrives = readOnlyDrives;
    cfg.consoleOut = [this](std::string_view s) { console += s; };
    ordane::test::SteppedPc machine(std::move(cfg));
    console.clear();
    return machine.dos.run(programPath, tail, &programs.all().back()).value();
  }

  TempDrives drives;
  pc::ProgramRegistry registry;
  uint16_t version = 0x1606;
  std::string startDirectory = "C:\\";
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  std::set<char> readOnlyDrives;
  std::string programPath = "C:\\KAVELO.EXE";
  uint32_t heapBudget = 0;  // 0: the default
  std::string console;      // what went to the CON device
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

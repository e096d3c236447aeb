// A stepped PC with BIOS and DOS, and a test program that gives a toolkit its place in the
// program's memory block and runs a test body inside DOS.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "editor/runtime.h"
#include "editor/toolkit/startup.h"
#include "editor/toolkit/toolkit.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_program.h"

namespace kavelo::testing {

struct ToolkitRun {
  pc::Machine& m;
  pc::Bios& bios;
  pc::Program& program;
  Toolkit& tk;
  uint16_t psp;
};

class ToolkitDosRig : public ::testing::Test {
 protected:
  using Body = std::function<void(ToolkitRun&)>;

  // Runs body as a DOS program that has attached a toolkit (not started it); the program
  // ends with exitCode through DOS unless the body ends it first. Returns the exit code.
  int run(Body body, uint8_t exitCode = 0, pc::BiosConfig screen = {}) {
    pc::Bios b(m, screen);
    pc::ProgramRegistry registry;
    registry.add(ordane::test::testProgram("T.EXE", [&](pc::Machine& mm, pc::Regs& entry, pc::Program& self) -> int {
      Toolkit tk(mm);
      uint16_t psp = entry.ds;
      AttachToolkit(tk, {&self, psp, pc::FarPtr(uint16_t(psp + 0x10), 0), pc::FarPtr(uint16_t(psp + 0x20), 0)});
      ToolkitRun r{mm, b, self, tk, psp};
      body(r);
      Halt(mm, exitCode);
    }));
    pc::DosConfig config;
    config.drives['C'] = dir.path();
    config.programs = &registry;
    config.consoleOut = [this](std::string_view s) { console += s; };
    pc::Dos dos(m, config);
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) before[i] = m.vector(kToolkitVectors[i]);
    int rc = dos.run("Z:\\T.EXE", "").value();
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) after[i] = m.vector(kToolkitVectors[i]);
    screenText = pc::readTextScreen(m.mem());
    return rc;
  }

  ordane::test::TempDir dir{"ktk-test"};
  pc::Machine m;
  std::string console;
  std::array<pc::FarPtr, 5> before{}, after{};
  pc::TextScreen screenText;
};

}  // namespace kavelo::testing

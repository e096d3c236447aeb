// A simulated PC with BIOS and DOS on a temporary host directory mapped as C:, and built-in
// test programs written as lambdas (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/process.h"
#include "platform/machine/machine.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_program.h"

namespace pc::test {

using ordane::test::TempDir;

class DosFixture : public ::testing::Test {
 protected:
  // Adds a built-in program before boot().
  void addProgram(const std::string& name, ordane::test::ProgramMain fn, uint16_t paragraphs = 0x100) {
    programs.add(ordane::test::testProgram(name, std::move(fn), paragraphs));
  }

  void boot(DosConfig config = {}) {
    config.drives.try_emplace('C', c.path());
    config.programs = &programs;
    config.consoleOut = [this](std::string_view s) { console += s; };
    if (!config.hostNotes) config.hostNotes = [this](std::string_view s) { notes += s; };
    // A second boot: the old BIOS goes first, as its code's removal takes every BIOS entry.
    dos.reset();
    bios.reset();
    bios = std::make_unique<Bios>(m);
    dos = std::make_unique<Dos>(m, std::move(config));
  }

  void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(c.path() / name, std::ios::binary) << content;
  }

  static Regs call21(Machine& m, Regs r) { return dosCall(m, r); }

  // AX=4B00h from the running program, with its scratch at PSP:200h.
  static Regs exec(Machine& m, uint16_t psp, const std::string& path, const std::string& tail, uint16_t envSeg = 0) {
    Memory& mem = m.mem();
    mem.writez(FarPtr(psp, 0x200), path);
    mem.wb(FarPtr(psp, 0x280), uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) mem.wb(FarPtr(psp, uint16_t(0x281 + i)), uint8_t(tail[i]));
    mem.wb(FarPtr(psp, uint16_t(0x281 + tail.size())), 0x0D);
    mem.ww(FarPtr(psp, 0x300), envSeg);
    mem.wfar(FarPtr(psp, 0x302), FarPtr(psp, 0x280));
    mem.wfar(FarPtr(psp, 0x306), FarPtr());
    mem.wfar(FarPtr(psp, 0x30A), FarPtr());
    Regs r;
    r.ax = 0x4B00;
    r.ds = psp;
    r.dx = 0x200;
    r.es = psp;
    r.bx = 0x300;
    m.intr(0x21, r);
    return r;
  }

  static uint16_t exitCodeWord(Machine& m) {
    Regs r;
    r.ah = 0x4D;
    m.intr(0x21, r);
    return r.ax;
  }

  // Free paragraphs in the largest block (48h with BX = FFFFh).
  static uint16_t largestFree(Machine& m) {
    Regs r;
    r.ah = 0x48;
    r.bx = 0xFFFF;
    m.intr(0x21, r);
    return r.bx;
  }

  TempDir c;
  Machine m;
  ProgramRegistry programs;
  std::string console;
  std::string notes;  // DOS's notes for the host's user
  std::unique_ptr<Bios> bios;
  std::unique_ptr<Dos> dos;
};

}  // namespace pc::test

// A stepped PC with BIOS and DOS that runs the real KAVELO program, as a user would start it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editor/toolkit/toolkit.h"
#include "editor/ui/program.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "tests/support/stepped_pc.h"
#include "tests/support/temp_drives.h"

namespace kavelo::testing {

class KaveloRun : public ::testing::Test {
 protected:
  // Starts C:\KAVELO.EXE with the command tail; keys are typed as the program asks for them.
  // Returns the exit code, or -1000 when the program was still waiting for a key when they
  // ran out.
  int run(const std::string& tail, pc::BiosConfig screen = {}, uint16_t dosVersion = 0x1606) {
    pc::ProgramRegistry registry;
    registry.add(programInfo());
    pc::DosConfig config;
    config.version = dosVersion;
    config.drives['C'] = dir.path();
    config.programs = &registry;
    config.consoleOut = [this](std::string_view s) { console += s; };
    ordane::test::SteppedPc machine(std::move(config), screen);
    pc::Machine& m = machine.m;
    pc::Dos& dos = machine.dos;
    for (pc::KeyStroke k : keys) machine.bios.keyboard().type(k);
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) before[i] = m.vector(kToolkitVectors[i]);
    int rc;
    try {
      rc = dos.run("C:\\KAVELO.EXE", tail, registry.find("KAVELO.EXE")).value();
    } catch (const pc::RunEnded&) {
      rc = kWaiting;
    }
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) after[i] = m.vector(kToolkitVectors[i]);
    screenText = pc::readTextScreen(m.mem());
    return rc;
  }

  // Row y of the final screen without its trailing blanks.
  std::string line(int y) const {
    std::string s;
    for (int x = 0; x < screenText.columns; ++x) s += char(screenText.cell(x, y) & 0xFF);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (int y = 0; y < screenText.rows; ++y) all.push_back(line(y));
    return all;
  }
  bool screenHas(const std::string& text) const {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  uint8_t attrAt(int x, int y) const { return uint8_t(screenText.cell(x, y) >> 8); }

  static constexpr int kWaiting = -1000;
  ordane::test::TempDir dir{"ktk-ui"};
  std::vector<pc::KeyStroke> keys;
  std::string console;
  std::array<pc::FarPtr, 5> before{}, after{};
  pc::TextScreen screenText;
};

}  // namespace kavelo::testing

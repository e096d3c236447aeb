// A stepped PC with BIOS and DOS, and a test program that gives a toolkit its place in the
// program's memory block and runs a test body inside DOS.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/runtime.h"
#include "editor/toolkit/startup.h"
#include "editor/toolkit/toolkit.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"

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

  ToolkitDosRig() {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("ktk_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
  }
  ~ToolkitDosRig() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs body as a DOS program that has attached a toolkit (not started it); the program
  // ends with exitCode through DOS unless the body ends it first. Returns the exit code.
  int run(Body body, uint8_t exitCode = 0, pc::BiosConfig screen = {}) {
    pc::Bios b(m, screen);
    struct Test : pc::Program {
      ToolkitDosRig* rig;
      Body body;
      uint8_t code;
      pc::Bios* bios;
      int main(pc::Machine& mm, pc::Regs& entry) override {
        Toolkit tk(mm);
        uint16_t psp = entry.ds;
        AttachToolkit(tk, {this, psp, pc::FarPtr(uint16_t(psp + 0x10), 0), pc::FarPtr(uint16_t(psp + 0x20), 0)});
        ToolkitRun r{mm, *bios, *this, tk, psp};
        body(r);
        Halt(mm, code);
      }
    };
    pc::ProgramRegistry registry;
    pc::ProgramInfo info;
    info.fileName = "T.EXE";
    info.paragraphs = 0x100;
    info.create = [&] {
      auto p = std::make_unique<Test>();
      p->rig = this;
      p->body = body;
      p->code = exitCode;
      p->bios = &b;
      return p;
    };
    registry.add(info);
    pc::DosConfig config;
    config.drives['C'] = dir;
    config.programs = &registry;
    config.consoleOut = [this](std::string_view s) { console += s; };
    pc::Dos dos(m, config);
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) before[i] = m.vector(kToolkitVectors[i]);
    int rc = dos.run("Z:\\T.EXE", "").value();
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) after[i] = m.vector(kToolkitVectors[i]);
    screenText = pc::readTextScreen(m.mem());
    return rc;
  }

  std::filesystem::path dir;
  pc::Machine m;
  std::string console;
  std::array<pc::FarPtr, 5> before{}, after{};
  pc::TextScreen screenText;
};

}  // namespace kavelo::testing

// COMMAND.COM on a PC with C: on a temporary directory, and small programs on Z: for it to
// run: ARGS.EXE (notes its tail, exit code 20 + the runs so far), SETERR.EXE n (exit code n),
// SORT.EXE (the lines of standard input, sorted, on standard output, as DOS's SORT).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {

class ShellFixture : public DosFixture {
 protected:
  void SetUp() override {
    programs.add(commandInterpreterProgram());
    addProgram("ARGS.EXE", [this](Machine& mm, Regs& entry, Program&) {
      tails.push_back(psp::readCommandTail(mm.mem(), FarPtr(entry.ds, 0x80)));
      return int(tails.size()) + 20;
    });
    addProgram("SETERR.EXE", [](Machine& mm, Regs& entry, Program&) {
      return std::atoi(psp::readCommandTail(mm.mem(), FarPtr(entry.ds, 0x80)).c_str());
    });
    addProgram("SORT.EXE", [](Machine& mm, Regs& entry, Program&) {
      std::string text;
      for (;;) {
        Regs r;
        r.ah = 0x3F;
        r.bx = 0;
        r.cx = 0x100;
        r.ds = entry.ds;
        r.dx = 0x200;
        r = call21(mm, r);
        if (r.cf() || r.ax == 0) break;
        for (uint16_t i = 0; i < r.ax; ++i) text.push_back(char(mm.mem().rb(FarPtr(entry.ds, uint16_t(0x200 + i)))));
      }
      std::vector<std::string> lines;
      for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line != "\x1A") lines.push_back(line);
      }
      std::sort(lines.begin(), lines.end());
      std::string out;
      for (const auto& l : lines) out += l + "\r\n";
      mm.mem().writez(FarPtr(entry.ds, 0x200), out);
      Regs w;
      w.ah = 0x40;
      w.bx = 1;
      w.cx = uint16_t(out.size());
      w.ds = entry.ds;
      w.dx = 0x200;
      call21(mm, w);
      return 0;
    });
  }

  // COMMAND /C line: its exit code.
  int shell(const std::string& line) { return dos->run("Z:\\COMMAND.COM", "/C " + line).value(); }
  // COMMAND.COM's prompt, on the keys typed before.
  int prompt(const std::string& tail = "") { return dos->run("Z:\\COMMAND.COM", tail).value(); }

  // Keys for the keyboard: characters as they stand ("\n" is Enter), and the special keys.
  static constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08, kCtrlC = 0x2E03, kF1 = 0x3B00,
                            kF3 = 0x3D00, kLeft = 0x4B00;
  void type(const std::string& text) {
    for (char ch : text) press(ch == '\n' ? kEnter : uint16_t(uint8_t(ch)));
  }
  void press(uint16_t key) { bios->keyboard().type(KeyStroke{key, 0}); }

  void writeScript(const std::string& name, const std::string& body) {
    auto path = c.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }

  std::string hostFile(const std::string& name) {
    std::ifstream f(c.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  // A DOS attribute set through DOS (4301h).
  void setAttributes(const std::string& path, uint16_t attributes) {
    m.mem().writez(FarPtr(0x8000, 0), path);
    Regs r;
    r.ax = 0x4301;
    r.cx = attributes;
    r.ds = 0x8000;
    r.dx = 0;
    call21(m, r);
  }

  std::vector<std::string> tails;
};

}  // namespace pc::test

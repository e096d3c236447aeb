// The console device's host side: output to the configured sink or the BIOS teletype, keys
// from the BIOS keyboard, and the line editing of a handle read from CON.
#include "platform/dos/files_state.h"

namespace pc {

namespace {
constexpr size_t kLineMax = 126;  // characters a line can hold before Enter
}

void consoleOut(DosFiles::State& s, std::string_view bytes) {
  if (bytes.empty()) return;
  if (s.config.consoleOut) {
    s.config.consoleOut(bytes);
    return;
  }
  auto teletype = [&s](uint8_t c) {
    Regs r;
    r.ah = 0x0E;
    r.al = c;
    r.bx = 0x0007;
    s.m.intr(0x10, r);
  };
  for (char c : bytes) {
    if (c != '\t') {
      teletype(uint8_t(c));
      continue;
    }
    // The console expands a tab to the next column that is a multiple of 8.
    Regs r;
    r.ah = 0x03;
    r.bh = s.m.mem().rb(FarPtr(0x40, 0x62));
    s.m.intr(0x10, r);
    for (int col = r.dl; (col % 8) != 0 || col == r.dl; ++col) teletype(' ');
  }
}

std::optional<uint8_t> consoleKey(DosFiles::State& s, bool wait) {
  if (s.conPendingScan >= 0) {
    uint8_t scan = uint8_t(s.conPendingScan);
    if (wait) s.conPendingScan = -1;
    return scan;
  }
  Regs r;
  if (!wait) {
    r.ah = 0x01;
    s.m.intr(0x16, r);
    if (r.zf()) return std::nullopt;
    return r.al;
  }
  r.ah = 0x00;
  s.m.intr(0x16, r);
  if (r.al == 0 || r.al == 0xE0) {
    if (r.ah != 0) s.conPendingScan = r.ah;  // an extended key: 0, then its scan code
    return uint8_t(0);
  }
  return r.al;
}

uint16_t consoleRead(DosFiles::State& s, FarPtr buffer, uint16_t count, bool raw) {
  Memory& mem = s.m.mem();
  if (raw) {
    for (uint16_t i = 0; i < count; ++i) mem.wb(buffer + i, consoleKey(s, true).value_or(0));
    return count;
  }
  if (s.conInput.empty()) {
    std::string line;
    for (;;) {
      uint8_t c = consoleKey(s, true).value_or('\r');
      if (c == 0) {  // extended keys do not edit the line
        consoleKey(s, true);
        continue;
      }
      if (c == '\r') break;
      if (c == 8) {
        if (!line.empty()) {
          line.pop_back();
          consoleOut(s, "\b \b");
        }
        continue;
      }
      if (line.size() >= kLineMax) continue;
      line += char(c);
      if (c == 0x1A)
        consoleOut(s, "^Z");
      else
        consoleOut(s, std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
    consoleOut(s, "\r\n");
    // Ctrl-Z ends the input: what comes after it is dropped, and a line starting with it reads
    // as the end of the file.
    size_t eof = line.find('\x1A');
    if (eof != std::string::npos) {
      if (eof == 0) return 0;
      line.resize(eof);
    }
    s.conInput = line + "\r\n";
  }
  uint16_t n = uint16_t(std::min<size_t>(count, s.conInput.size()));
  for (uint16_t i = 0; i < n; ++i) mem.wb(buffer + i, uint8_t(s.conInput[i]));
  s.conInput.erase(0, n);
  return n;
}

}  // namespace pc

// The console device's host side: output to the configured sink or the BIOS teletype, keys
// from the BIOS keyboard, the line editing of a handle read from CON, and Ctrl-C.
#include "platform/dos/files_state.h"
#include "platform/dos/line_editor.h"

namespace pc {

namespace {
constexpr size_t kLineMax = 126;  // characters a line can hold before Enter
constexpr uint8_t kCtrlC = 0x03;

// Where the console's cursor goes after a byte, as DOS counts it for the line editor.
int nextColumn(int column, uint8_t c) {
  switch (c) {
    case '\r': return 0;
    case '\n':
    case 0x07: return column;
    case '\b': return column > 0 ? column - 1 : 0;
    case '\t': return (column / 8 + 1) * 8;
    default: return column + 1;
  }
}
}  // namespace

void consoleOut(DosFiles::State& s, std::string_view bytes) {
  if (bytes.empty()) return;
  for (char c : bytes) s.conColumn = nextColumn(s.conColumn, uint8_t(c));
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
    return r.ax == 0 ? kCtrlC : r.al;
  }
  r.ah = 0x00;
  s.m.intr(0x16, r);
  if (r.ax == 0) return kCtrlC;  // Ctrl-Break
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
    for (bool done = false; !done;) {
      LineEditor editor({}, kLineMax, s.conColumn);
      for (;;) {
        uint8_t c = consoleKey(s, true).value_or('\r');
        if (c == kCtrlC) {
          controlC(s, [&s](std::string_view text) { consoleOut(s, text); });
          break;  // the handler let the program go on: a fresh line
        }
        bool extended = c == 0;
        if (extended) c = consoleKey(s, true).value_or(0);
        std::string echo;
        LineEditor::Step step = editor.key(c, extended, echo);
        consoleOut(s, echo);
        if (step == LineEditor::Step::Done) {
          line = editor.line();
          done = true;
          break;
        }
      }
    }
    consoleOut(s, "\n");  // the editor echoed the CR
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

void controlC(DosFiles::State& s, const std::function<void(std::string_view)>& echo) {
  echo("^C\r\n");
  // The handler runs as if called from the program's own code: outside DOS.
  Memory& mem = s.m.mem();
  const FarPtr inDos(doslayout::kSdaSeg, sda::kInDos);
  uint8_t level = mem.rb(inDos);
  mem.wb(inDos, level ? uint8_t(level - 1) : 0);
  struct Restore {
    Memory& mem;
    FarPtr at;
    uint8_t level;
    ~Restore() { mem.wb(at, level); }
  } restore{mem, inDos, level};
  uint16_t psp = currentPspOf(s.m);
  Regs r;
  r.ds = r.es = psp;
  r.setCf(false);
  s.m.intr(0x23, r);
  // CF set: the program is to end, as the kernel's own handler ends it (exit type 1).
  if (r.cf()) s.m.farCall(FarPtr(doslayout::kVectorStubSeg, doslayout::vectorStubOffset(0x23)), r);
}

}  // namespace pc

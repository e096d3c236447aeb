// INT 21h character functions 01h-0Ch. They read standard input (handle 0) and write standard
// output (handle 1), so that they follow a redirection; on the console they use the keyboard
// and the console output directly. 01h, 08h, 0Ah and 0Bh take a Ctrl-C from the keyboard as
// DOS's break (INT 23h); 06h and 07h take it as a key.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/dos/files_state.h"
#include "platform/dos/layout.h"
#include "platform/dos/line_editor.h"

namespace pc {

namespace {
// Scratch for characters that go through a handle (the 16 bytes behind the devices' stubs).
const FarPtr kCharScratch(doslayout::kDeviceSeg, 0x3F0);
constexpr uint16_t kCharScratchSize = 16;

constexpr uint8_t kCtrlC = 0x03;

bool isConsole(const DosFiles::State& s, uint16_t handle) {
  int i = sftIndexOf(s, handle);
  return i >= 0 && s.sft[size_t(i)].isDevice && s.sft[size_t(i)].device == s.devices.con();
}
bool stdinIsConsole(const DosFiles::State& s) { return isConsole(s, 0) || sftIndexOf(s, 0) < 0; }

// Through the INT 21h handle functions, with registers of their own.
void handleCall(DosFiles::State& s, uint8_t ah, uint16_t handle, FarPtr buffer, uint16_t count, Regs& out) {
  Regs r;
  r.ah = ah;
  r.bx = handle;
  r.cx = count;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  s.m.intr(0x21, r);
  out = r;
}

void writeOut(DosFiles::State& s, std::string_view bytes) {
  if (isConsole(s, 1) || sftIndexOf(s, 1) < 0) return consoleOut(s, bytes);
  while (!bytes.empty()) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size(), kCharScratchSize));
    s.m.mem().write(kCharScratch.linear(), {reinterpret_cast<const uint8_t*>(bytes.data()), n});
    Regs r;
    handleCall(s, 0x40, 1, kCharScratch, n, r);
    if (r.cf() || r.ax == 0) return;  // the file cannot take more
    bytes.remove_prefix(std::min<size_t>(r.ax, n));
  }
}

// A character of standard input, waiting for it; nothing at the end of a redirected input.
std::optional<uint8_t> readIn(DosFiles::State& s) {
  if (stdinIsConsole(s)) return consoleKey(s, true);
  Regs r;
  handleCall(s, 0x3F, 0, kCharScratch, 1, r);
  if (r.cf() || r.ax == 0) return std::nullopt;
  return s.m.mem().rb(kCharScratch);
}

void echo(DosFiles::State& s, uint8_t c) { writeOut(s, std::string_view(reinterpret_cast<const char*>(&c), 1)); }

// Ctrl-C from the keyboard, where the function checks for it: DOS's break, and true when the
// function is to start over.
bool isBreak(DosFiles::State& s, uint8_t c) {
  if (c != kCtrlC || !stdinIsConsole(s)) return false;
  controlC(s, [&s](std::string_view text) { writeOut(s, text); });
  return true;
}

// A key of standard input with the Ctrl-C check of 01h and 08h.
std::optional<uint8_t> readChecked(DosFiles::State& s) {
  for (;;) {
    auto c = readIn(s);
    if (!c || !isBreak(s, *c)) return c;
  }
}

// 0Ah: DS:DX = buffer; byte 0 its size, byte 1 the count typed, then the line and CR. On entry
// the buffer may hold a template: the line of the last call, when its CR is in place.
void bufferedInput(DosFiles::State& s, FarPtr buf) {
  Memory& mem = s.m.mem();
  uint8_t size = mem.rb(buf);
  if (size == 0) return;
  std::string templateText;
  uint8_t had = mem.rb(buf + 1);
  if (had < size && mem.rb(buf + uint16_t(2 + had)) == '\r')
    for (uint8_t i = 0; i < had; ++i) templateText.push_back(char(mem.rb(buf + uint16_t(2 + i))));
  std::string line;
  for (bool done = false; !done;) {
    LineEditor editor(templateText, size_t(size - 1), s.conColumn);
    for (;;) {
      auto c = readIn(s);
      if (!c) {  // a redirected input ended: the line as far as it came
        line = editor.line();
        done = true;
        break;
      }
      if (isBreak(s, *c)) break;  // a fresh line
      bool extended = *c == 0;
      if (extended) {
        c = readIn(s);
        if (!c) continue;
      }
      std::string echoed;
      LineEditor::Step step = editor.key(*c, extended, echoed);
      writeOut(s, echoed);
      if (step == LineEditor::Step::Done) {
        line = editor.line();
        done = true;
        break;
      }
    }
  }
  mem.wb(buf + 1, uint8_t(line.size()));
  for (size_t i = 0; i < line.size(); ++i) mem.wb(buf + uint16_t(2 + i), uint8_t(line[i]));
  mem.wb(buf + uint16_t(2 + line.size()), '\r');
}

void inputStatus(DosFiles::State& s, Regs& r) {
  if (stdinIsConsole(s)) {
    auto key = consoleKey(s, false);
    r.al = key ? 0xFF : 0x00;
    return;
  }
  Regs q;
  q.ax = 0x4406;
  q.bx = 0;
  s.m.intr(0x21, q);
  r.al = q.cf() ? 0x00 : q.al;
}
}  // namespace

void DosFiles::standardOutput(std::string_view bytes) { writeOut(*s_, bytes); }

UniqueFd DosFiles::standardInputForHost() {
  State& s = *s_;
  int i = sftIndexOf(s, 0);
  if (i < 0 || s.sft[size_t(i)].isDevice) return {};
  UniqueFd file(::memfd_create("dos-standard-input", MFD_CLOEXEC));
  if (!file.valid()) return {};
  for (;;) {
    Regs r;
    handleCall(s, 0x3F, 0, kCharScratch, kCharScratchSize, r);
    if (r.cf() || r.ax == 0) break;
    auto bytes = s.m.mem().span(kCharScratch.linear(), std::min<uint16_t>(r.ax, kCharScratchSize));
    if (::write(file.get(), bytes.data(), bytes.size()) != ssize_t(bytes.size())) return {};
  }
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return {};
  return file;
}

void registerCharacterFunctions(DosFiles::State& s) {
  Dos& dos = s.dos;
  dos.setFunction(0x01, [&s](Regs& r) {
    auto c = readChecked(s);
    r.al = c.value_or(0x1A);
    if (c && *c != 0) echo(s, *c);
  });
  dos.setFunction(0x02, [&s](Regs& r) { echo(s, r.dl); });
  dos.setFunction(0x06, [&s](Regs& r) {
    if (r.dl != 0xFF) return echo(s, r.dl);
    Regs st;
    inputStatus(s, st);
    r.setZf(st.al == 0);
    r.al = st.al == 0 ? 0 : readIn(s).value_or(0);
  });
  dos.setFunction(0x07, [&s](Regs& r) { r.al = readIn(s).value_or(0x1A); });
  dos.setFunction(0x08, [&s](Regs& r) { r.al = readChecked(s).value_or(0x1A); });
  dos.setFunction(0x09, [&s](Regs& r) {
    std::string text;
    FarPtr p(r.ds, r.dx);
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
      char c = char(s.m.mem().rb(p + i));
      if (c == '$') break;
      text += c;
    }
    writeOut(s, text);
    r.al = '$';
  });
  dos.setFunction(0x0A, [&s](Regs& r) { bufferedInput(s, FarPtr(r.ds, r.dx)); });
  dos.setFunction(0x0B, [&s](Regs& r) {
    // A Ctrl-C waiting at the keyboard is taken: DOS's break.
    while (stdinIsConsole(s) && consoleKey(s, false) == kCtrlC) {
      consoleKey(s, true);
      controlC(s, [&s](std::string_view text) { writeOut(s, text); });
    }
    inputStatus(s, r);
  });
  dos.setFunction(0x0C, [&s](Regs& r) {
    // Flush the keyboard, then run function AL if it is an input function.
    s.conInput.clear();
    s.conPendingScan = -1;
    if (isConsole(s, 0))
      while (consoleKey(s, false)) consoleKey(s, true);
    uint8_t fn = r.al;
    if (fn == 0x01 || fn == 0x06 || fn == 0x07 || fn == 0x08 || fn == 0x0A) {
      r.ah = fn;
      s.m.intr(0x21, r);
    }
  });
}

}  // namespace pc

// INT 21h character functions 01h-0Ch. They read standard input (handle 0) and write standard
// output (handle 1), so that they follow a redirection; on the console they use the keyboard
// and the console output directly.
#include "platform/dos/files_state.h"
#include "platform/dos/layout.h"

namespace pc {

namespace {
// One byte of scratch for a character that goes through a handle.
const FarPtr kCharScratch(doslayout::kDeviceSeg, 0x3F0);

bool isConsole(const DosFiles::State& s, uint16_t handle) {
  int i = sftIndexOf(s, handle);
  return i >= 0 && s.sft[size_t(i)].isDevice && s.sft[size_t(i)].device == s.devices.con();
}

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
  for (char c : bytes) {
    s.m.mem().wb(kCharScratch, uint8_t(c));
    Regs r;
    handleCall(s, 0x40, 1, kCharScratch, 1, r);
  }
}

// A character of standard input, waiting for it; nothing at the end of a redirected input.
std::optional<uint8_t> readIn(DosFiles::State& s) {
  if (isConsole(s, 0) || sftIndexOf(s, 0) < 0) return consoleKey(s, true);
  Regs r;
  handleCall(s, 0x3F, 0, kCharScratch, 1, r);
  if (r.cf() || r.ax == 0) return std::nullopt;
  return s.m.mem().rb(kCharScratch);
}

void echo(DosFiles::State& s, uint8_t c) { writeOut(s, std::string_view(reinterpret_cast<const char*>(&c), 1)); }

// 0Ah: DS:DX = buffer; byte 0 its size, byte 1 the count typed, then the line and CR.
void bufferedInput(DosFiles::State& s, FarPtr buf) {
  Memory& mem = s.m.mem();
  uint8_t size = mem.rb(buf);
  if (size == 0) return;
  std::string line;
  for (;;) {
    auto c = readIn(s);
    if (!c || *c == '\r') break;
    if (*c == 0) {  // an extended key: drop its second byte
      readIn(s);
      continue;
    }
    if (*c == 8) {
      if (!line.empty()) {
        line.pop_back();
        writeOut(s, "\b \b");
      }
      continue;
    }
    if (line.size() + 1 >= size) continue;  // room for CR
    line += char(*c);
    echo(s, *c);
  }
  writeOut(s, "\r");
  mem.wb(buf + 1, uint8_t(line.size()));
  for (size_t i = 0; i < line.size(); ++i) mem.wb(buf + uint16_t(2 + i), uint8_t(line[i]));
  mem.wb(buf + uint16_t(2 + line.size()), '\r');
}

void inputStatus(DosFiles::State& s, Regs& r) {
  if (isConsole(s, 0) || sftIndexOf(s, 0) < 0) {
    r.al = consoleKey(s, false) ? 0xFF : 0x00;
    return;
  }
  Regs q;
  q.ax = 0x4406;
  q.bx = 0;
  s.m.intr(0x21, q);
  r.al = q.cf() ? 0x00 : q.al;
}
}  // namespace

void registerCharacterFunctions(DosFiles::State& s) {
  Dos& dos = s.dos;
  dos.setFunction(0x01, [&s](Regs& r) {
    auto c = readIn(s);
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
  dos.setFunction(0x08, [&s](Regs& r) { r.al = readIn(s).value_or(0x1A); });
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
  dos.setFunction(0x0B, [&s](Regs& r) { inputStatus(s, r); });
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

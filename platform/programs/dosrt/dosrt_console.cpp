// The runtime's console and clock calls: the character functions of standard input, the date
// and the time.
#include <algorithm>

#include "platform/programs/dosrt/dosrt.h"

namespace pc::dosrt {

std::string Runtime::readLine(uint8_t max) { return readLine(at(s_.line), max); }

// The buffer has the layout of DOS function 0Ah: byte 0 the size, byte 1 the count, the text from
// byte 2. With max cut to 127 it needs max + 3 bytes, 130 at most.
std::string Runtime::readLine(FarPtr buf, uint8_t max) {
  Memory& mem = m_.mem();
  max = std::min<uint8_t>(max, 127);
  // The size counts the CR. A template longer than the new size is no template.
  mem.wb(buf, uint8_t(max + 1));
  if (mem.rb(buf + 1) > max) mem.wb(buf + 1, 0);
  Regs r;
  r.ah = 0x0A;
  r.ds = buf.seg;
  r.dx = buf.off;
  call(r);
  uint8_t n = std::min<uint8_t>(mem.rb(buf + 1), max);
  std::string line;
  for (uint8_t i = 0; i < n; ++i) line.push_back(char(mem.rb(buf + uint16_t(2 + i))));
  return line;
}

uint8_t Runtime::readKey() { return callAx(0x0800).al; }

// Function 07h does not check for Ctrl-C, as 08h does. With both, an extended key gives 0 first
// and its code on the next call.
uint8_t Runtime::readKeyRaw() { return callAx(0x0700).al; }

uint8_t Runtime::readKeyEcho() { return callAx(0x0100).al; }

bool Runtime::keyWaiting() { return callAx(0x0B00).al != 0; }

// AL = 0 names no input function to go on with, so DOS only empties the buffer.
void Runtime::flushKeys() { callAx(0x0C00); }

Date Runtime::date() {
  Regs r = callAx(0x2A00);
  return Date{r.cx, r.dh, r.dl, r.al};
}

Status Runtime::setDate(const Date& d) {
  // Tested before the casts: a month of 257 would otherwise reach DOS as 1.
  if (d.year < 0 || d.year > 0xFFFF || d.month < 0 || d.month > 255 || d.day < 0 || d.day > 255)
    return failure(kInvalidData);
  Regs r;
  r.ah = 0x2B;
  r.cx = uint16_t(d.year);
  r.dh = uint8_t(d.month);
  r.dl = uint8_t(d.day);
  r = call(r);
  // DOS reports a bad date in AL (FFh), not by carry, so checked() would miss it.
  if (r.al != 0) return failure(kInvalidData);
  return {};
}

Time Runtime::time() {
  Regs r = callAx(0x2C00);
  return Time{r.ch, r.cl, r.dh, r.dl};
}

Status Runtime::setTime(const Time& t) {
  auto byte = [](int v) { return v >= 0 && v <= 255; };
  // This only stops values from wrapping. An hour of 24 passes here and DOS refuses it through AL.
  if (!byte(t.hour) || !byte(t.minute) || !byte(t.second) || !byte(t.hundredths)) return failure(kInvalidData);
  Regs r;
  r.ah = 0x2D;
  r.ch = uint8_t(t.hour);
  r.cl = uint8_t(t.minute);
  r.dh = uint8_t(t.second);
  r.dl = uint8_t(t.hundredths);
  r = call(r);
  if (r.al != 0) return failure(kInvalidData);
  return {};
}

}  // namespace pc::dosrt

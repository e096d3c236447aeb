/*
 * Finds the options by trying each position of the command tail against four-character keys, so
 * options need no blanks between them and unknown text is passed over. A repeated option overrides
 * the earlier one, and one with too few characters behind its key changes nothing. Range checks
 * are left to the caller.
 */
#include "emulator/installer/options.h"

#include <cctype>

#include "emulator/output/output_state.h"

namespace pellar {

namespace {

// The caller guarantees four characters from i. All capitals or all small letters match; mixed
// case such as "Mpu:" does not.
bool keyAt(std::string_view tail, size_t i, std::string_view upper) {
  std::string_view window = tail.substr(i, 4);
  if (window == upper) return true;
  for (size_t k = 0; k < 4; ++k)
    if (window[k] != char(std::tolower(static_cast<unsigned char>(upper[k])))) return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Three hexadecimal digits; 0 (out of every range) when one is not a digit.
uint16_t port(std::string_view digits) {
  uint16_t v = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) return 0;
    v = uint16_t(v * 16 + d);
  }
  return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Options ScanOptions(std::string_view tail, const std::function<uint16_t(int)>& initSerial) {
  Options o;
  for (size_t i = 0; i + 4 <= tail.size(); ++i) {
    const size_t left = tail.size() - i;
    if (keyAt(tail, i, "MPU:")) {
      // Seven characters are the key and three digits: "MPU:330" gives 330h.
      if (left >= 7) o.mpuPort = port(tail.substr(i + 4, 3));
    } else if (keyAt(tail, i, "/SB:")) {
      if (left >= 7) o.sbPort = port(tail.substr(i + 4, 3));
    } else if (keyAt(tail, i, "IRQ:")) {
      if (left >= 5) {
        char first = tail[i + 4];
        int irq = isDigit(first) ? first - '0' : 0;
        // At most two digits count, so "IRQ:10" gives 10 and "IRQ:100" does too.
        if (isDigit(first) && left >= 6 && isDigit(tail[i + 5])) irq = irq * 10 + (tail[i + 5] - '0');
        o.irq = uint8_t(irq);
      }
    } else if (keyAt(tail, i, ":COM")) {
      if (left >= 5 && tail[i + 4] >= '1' && tail[i + 4] <= '4') {
        o.serialPort = initSerial(tail[i + 4] - '0');
        o.outputMode = out::OutputSerial;
      }
    } else if (keyAt(tail, i, ":SBM")) {
      o.outputMode = out::OutputSbMidi;
    } else if (keyAt(tail, i, "/DEL")) {
      o.sysexDelays = true;
    } else if (keyAt(tail, i, "/RA5")) {
      o.ra50 = true;
    }
  }
  return o;
}

}  // namespace pellar

// The terminal's key decoder on any bytes, as the terminal's reads may split them. The input
// is a byte choosing the Backspace byte, then pieces: a length byte (its high bit: the wait
// for more bytes timed out after this piece) and that many bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "platform/host/terminal_keys.h"

namespace {

bool sameKeys(const std::vector<pc::KeyStroke>& a, const std::vector<pc::KeyStroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].shift != b[i].shift) return false;
  return true;
}

// All that the decoder gives until it waits for more bytes.
void drain(pc::TerminalKeyDecoder& d, bool timedOut, std::vector<pc::KeyStroke>& keys) {
  while (auto k = d.next(timedOut)) keys.push_back(*k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t erase = in.byte() & 1 ? 0x08 : 0x7F;
  pc::TerminalKeyDecoder split(erase);
  std::vector<pc::KeyStroke> keys;
  std::string all;  // the bytes, and whether any wait timed out in between
  bool pauses = false;
  while (!in.empty()) {
    uint8_t head = in.byte();
    auto piece = in.take(head & 0x3F);
    std::string bytes(piece.begin(), piece.end());
    all += bytes;
    bool timedOut = head & 0x80;
    split.feed(bytes);
    drain(split, timedOut, keys);
    if (timedOut) {
      fuzz::check(!split.incomplete(), "no byte stays behind once the wait timed out");
      pauses = pauses || !in.empty();
    }
  }
  drain(split, true, keys);
  fuzz::check(!split.incomplete(), "no byte stays behind at the end");
  for (const pc::KeyStroke& k : keys) fuzz::check(k.key != 0 || k.shift != 0, "a key is a key");

  // Without a pause in between, how the reads split the bytes changes nothing.
  if (!pauses) {
    pc::TerminalKeyDecoder whole(erase);
    std::vector<pc::KeyStroke> once;
    whole.feed(all);
    drain(whole, false, once);
    drain(whole, true, once);
    fuzz::check(sameKeys(keys, once), "the keys do not depend on how the reads split the bytes");
  }
  // Printable ASCII is one key per byte.
  bool printable = true;
  for (char c : all) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) fuzz::check(keys.size() == all.size(), "each printable byte is a key");
  return 0;
}

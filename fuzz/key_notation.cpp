// The --keys notation and the --dos-version value on any text.
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "platform/host/keynotation.h"
#include "platform/host/runner_options.h"

// Gives the same text to both parsers in turn, so one rejected as keys is still tried as a
// version; a rejection passes if its message has a known wording.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pc::KeyParse parsed = pc::parseKeyNotation(text);
  if (parsed.error.empty()) {
    // Each key comes from at least one character of the text.
    fuzz::check(parsed.keys.size() <= text.size(), "no more keys than characters");
    fuzz::check(text.empty() == parsed.keys.empty(), "a text types something");
  } else {
    fuzz::check(parsed.error.find(" the keys") != std::string::npos || parsed.error.starts_with("cannot type"),
                "an error says what is wrong with the keys");
  }
  // Bytes from 80h up fail this test whether char is signed or not; "DIR" passes and must give
  // exactly three keys.
  bool plain = true;
  for (char c : text) plain = plain && c >= 0x20 && c < 0x7F && c != '{';
  if (plain) fuzz::check(parsed.error.empty() && parsed.keys.size() == text.size(), "plain ASCII types itself");

  if (auto v = pc::parseDosVersion(text)) {
    // The major number is in the low byte, the minor in the high: 1606h is 6.22. FFFFh is exempt
    // from the ranges.
    if (*v != 0xFFFF) fuzz::check((*v & 0xFF) != 0 && (*v & 0xFF) <= 99 && (*v >> 8) <= 99, "a version is X.YY");
  }
  return 0;
}

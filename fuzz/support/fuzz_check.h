// What a harness uses besides its target: a check that stops the run with a message (libFuzzer
// then keeps the input as a crash), and a reader that takes fields off the front of an input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace fuzz {

// A broken promise of the code under test: the input is a finding.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

// Fields taken off the front of the input; what is used up reads as zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : bytes_(data, size) {}

  uint8_t byte() {
    if (bytes_.empty()) return 0;
    uint8_t b = bytes_[0];
    bytes_ = bytes_.subspan(1);
    return b;
  }
  uint16_t word() { return uint16_t(byte() | byte() << 8); }
  uint32_t dword() { return uint32_t(word()) | uint32_t(word()) << 16; }
  // Up to n bytes.
  std::span<const uint8_t> take(size_t n) {
    n = std::min(n, bytes_.size());
    auto part = bytes_.first(n);
    bytes_ = bytes_.subspan(n);
    return part;
  }
  // The bytes up to the next `separator` (which is passed over), or all that is left.
  std::string_view text(char separator) {
    std::string_view rest = view();
    size_t at = rest.find(separator);
    std::string_view part = rest.substr(0, at);
    take(at == std::string_view::npos ? rest.size() : at + 1);
    return part;
  }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
  bool empty() const { return bytes_.empty(); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace fuzz

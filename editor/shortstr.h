// ShortStr: KAVELO's text value, at most 255 one-byte characters (code page 437) with its
// length. Every operation that would make a longer text keeps its first 255 characters.
// Positions are 1-based as everywhere in KAVELO; 0 means none.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kavelo {

class ShortStr {
 public:
  static constexpr int kMax = 255;

  // Only the characters in use are ever read, so neither making nor copying a text touches the
  // rest of its 255 bytes.
  ShortStr() noexcept {}
  ShortStr(const ShortStr& s) noexcept : len_(s.len_) { std::memcpy(data_.data(), s.data_.data(), len_); }
  ShortStr& operator=(const ShortStr& s) noexcept {
    len_ = s.len_;
    std::memmove(data_.data(), s.data_.data(), len_);
    return *this;
  }
  ShortStr(const char* s) : ShortStr(std::string_view(s)) {}
  ShortStr(std::string_view s) { assign(s); }
  explicit ShortStr(char c) { append(std::string_view(&c, 1)); }

  int length() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return data_.data(); }
  char* data() { return data_.data(); }  // the first length() characters may be changed in place
  std::string_view view() const { return {data_.data(), len_}; }
  std::string str() const { return std::string(view()); }

  // 1-based character access; positions outside the text read as 0.
  char at(int pos) const { return pos >= 1 && pos <= len_ ? data_[pos - 1] : '\0'; }
  void set(int pos, char c) {
    if (pos >= 1 && pos <= len_) data_[pos - 1] = c;
  }
  unsigned char byteAt(int pos) const { return static_cast<unsigned char>(at(pos)); }
  char last() const { return len_ ? data_[len_ - 1] : '\0'; }

  ShortStr& assign(std::string_view s) {
    len_ = uint8_t(std::min<size_t>(s.size(), kMax));
    if (len_) std::memmove(data_.data(), s.data(), len_);
    return *this;
  }
  ShortStr& append(std::string_view s) {
    size_t n = std::min<size_t>(s.size(), size_t(kMax - len_));
    if (n) std::memcpy(data_.data() + len_, s.data(), n);
    len_ = uint8_t(len_ + n);
    return *this;
  }
  ShortStr& operator+=(const ShortStr& s) { return append(s.view()); }
  ShortStr& operator+=(std::string_view s) { return append(s); }
  ShortStr& operator+=(char c) { return append(std::string_view(&c, 1)); }
  friend ShortStr operator+(ShortStr a, const ShortStr& b) { return a += b; }
  friend ShortStr operator+(ShortStr a, const char* b) { return a += std::string_view(b); }
  friend ShortStr operator+(const char* a, const ShortStr& b) { return ShortStr(a) += b; }
  friend ShortStr operator+(ShortStr a, char b) { return a += b; }

  // Pascal's Copy: up to `count` characters from position `pos`; "" when pos is past the end.
  ShortStr copy(int pos, int count) const {
    if (pos < 1) pos = 1;
    if (pos > len_ || count <= 0) return {};
    return ShortStr(view().substr(size_t(pos - 1), size_t(std::min(count, len_ - pos + 1))));
  }
  ShortStr left(int count) const { return copy(1, count); }
  // Pascal's Delete: removes up to `count` characters from position `pos`.
  void erase(int pos, int count) {
    if (pos < 1 || pos > len_ || count <= 0) return;
    count = std::min(count, len_ - pos + 1);
    std::memmove(data_.data() + pos - 1, data_.data() + pos - 1 + count, size_t(len_ - pos + 1 - count));
    len_ = uint8_t(len_ - count);
  }
  // Pascal's Insert: puts s before position `pos` (after the end when pos is beyond it).
  void insert(const ShortStr& s, int pos) {
    if (pos < 1) pos = 1;
    if (pos > len_ + 1) pos = len_ + 1;
    ShortStr r = left(pos - 1);
    r += s;
    r += copy(pos, kMax);
    *this = r;
  }
  // Cuts the text to at most n characters.
  void truncate(int n) {
    if (n < len_) len_ = uint8_t(std::max(n, 0));
  }

  // Byte-wise order with unsigned bytes; a text sorts before any longer text it begins.
  friend bool operator==(const ShortStr& a, const ShortStr& b) { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const ShortStr& a, const ShortStr& b) {
    int n = std::min(a.len_, b.len_);
    for (int i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(a.data_[i]), y = static_cast<unsigned char>(b.data_[i]);
      if (x != y) return x <=> y;
    }
    return a.len_ <=> b.len_;
  }

 private:
  uint8_t len_ = 0;
  std::array<char, kMax> data_;
};

}  // namespace kavelo

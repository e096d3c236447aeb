/*
 * Works on short texts by value: most routines read their argument through a view and build a new
 * text, while UpperCaseInPlace and TakeField change what they are given. Searches run on 0-based
 * views and are turned into 1-based positions on return, which leaves 0 free to mean no match.
 * Trim, PosFrom and Spaces are the building blocks of the formatting and splitting routines.
 */
#include "editor/services/strings.h"

#include <charconv>
#include <cstring>

namespace kavelo {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

uint8_t PosFrom(const ShortStr& Sub, const ShortStr& S, uint8_t Start) {
  if (Start == 0 || Start > S.length() || Sub.empty()) return 0;
  // Start 1 is view offset 0, and the result is shifted back by one; it fits a byte because a text
  // has at most 255 characters.
  size_t at = S.view().find(Sub.view(), size_t(Start - 1));
  return at == std::string_view::npos ? 0 : uint8_t(at + 1);
}

uint8_t LastPos(const ShortStr& Sub, const ShortStr& S) {
  if (Sub.empty()) return 0;
  size_t at = S.view().rfind(Sub.view());
  return at == std::string_view::npos ? 0 : uint8_t(at + 1);
}

void UpperCaseInPlace(char* s, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    // Copying through memcpy allows s to have any alignment; the up to 7 characters left over are
    // handled singly below.
    std::memcpy(&x, s + i, 8);
    x = UpperCaseEight(x);
    std::memcpy(s + i, &x, 8);
  }
  for (; i < n; ++i)
    if (isLower(s[i])) s[i] = char(s[i] - 'a' + 'A');
}

ShortStr UpperCase(const ShortStr& S) {
  ShortStr r = S;
  UpperCaseInPlace(r.data(), size_t(r.length()));
  return r;
}

ShortStr LowerCase(const ShortStr& S) {
  char out[ShortStr::kMax];
  const std::string_view s = S.view();
  for (size_t i = 0; i < s.size(); ++i) out[i] = isUpper(s[i]) ? char(s[i] - 'A' + 'a') : s[i];
  return ShortStr(std::string_view(out, s.size()));
}

ShortStr ProperCase(const ShortStr& S) {
  const ShortStr lower = LowerCase(S);
  ShortStr r = lower;
  // The previous character is looked up in lower, not r: in r it may already be a capital, and
  // "abc" would come out as "ABC".
  for (int i = 1; i <= r.length(); ++i)
    if (isLower(lower.at(i)) && (i == 1 || !isLower(lower.at(i - 1)))) r.set(i, char(lower.at(i) - 'a' + 'A'));
  return r;
}

ShortStr TrimLeft(const ShortStr& S) {
  std::string_view s = S.view();
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return ShortStr(s.substr(i));
}

ShortStr Trim(const ShortStr& S) {
  std::string_view s = S.view();
  size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  while (n > i && isBlank(s[n - 1])) --n;
  return ShortStr(s.substr(i, n - i));
}

ShortStr Spaces(uint8_t N) { return CharString(' ', N); }

ShortStr CharString(char Ch, uint8_t Count) { return ShortStr(std::string(Count, Ch)); }

ShortStr PadRight(const ShortStr& S, uint8_t Width) {
  // Also keeps the subtraction below from going negative and wrapping in a byte.
  if (S.length() >= Width) return S;
  return S + Spaces(uint8_t(Width - S.length()));
}

ShortStr Centered(const ShortStr& S, uint8_t Width) {
  ShortStr t = Trim(S);
  // A text wider than the field makes this negative, as with width 4 and length 10: 2 - 5 = -3. It
  // then counts as 0 and the trimmed text is returned uncut.
  int lead = Width / 2 - t.length() / 2;
  return PadRight(Spaces(uint8_t(lead > 0 ? lead : 0)) + t, Width);
}

ShortStr IntToStr(int32_t L) {
  // The longest result, "-2147483648", has 11 characters.
  char digits[12];
  return ShortStr(std::string_view(digits, size_t(std::to_chars(digits, digits + sizeof digits, L).ptr - digits)));
}

ShortStr GroupThousands(const ShortStr& S) {
  ShortStr t = Trim(S);
  uint8_t dot = PosFrom(".", t, 1);
  int e = dot ? dot - 1 : t.length();
  // Walks left from the last integer digit, which is position e. A comma takes up a place too,
  // hence the cycle of 4: in "1234567" e - i reaches 2 at position 5, giving "1234,567", and again
  // at position 2, giving "1,234,567". Needing a digit to the left keeps a comma from following a
  // sign, so "-123" stays as it is.
  int i = e;
  while (i > 1 && isDigit(t.at(i - 1))) {
    if ((e - i) % 4 == 2) {
      t.insert(",", i);
      ++e;
    } else {
      --i;
    }
  }
  return t;
}

int32_t StrToInt(const ShortStr& S) {
  int i = 1, n = S.length();
  while (i <= n && S.at(i) == ' ') ++i;
  bool negative = false;
  if (i <= n && (S.at(i) == '+' || S.at(i) == '-')) {
    negative = S.at(i) == '-';
    ++i;
  }
  if (i > n) return 0;
  if (S.at(i) == '$') {
    ++i;
    if (i > n) return 0;
    uint32_t v = 0;
    for (; i <= n; ++i) {
      int d = hexValue(S.at(i));
      // A value with its top four bits in use has no room for another digit.
      if (d < 0 || (v >> 28) != 0) return 0;
      v = (v << 4) | uint32_t(d);
    }
    // The full 32 bits are accepted, so "$FFFFFFFF" gives -1.
    return negative ? int32_t(0u - v) : int32_t(v);
  }
  int64_t v = 0;
  for (; i <= n; ++i) {
    if (!isDigit(S.at(i))) return 0;
    v = v * 10 + (S.at(i) - '0');
    // One more than the largest positive value is let through until the sign is applied, so that
    // "-2147483648" can be read. Stopping here also keeps v far from overflowing.
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return int32_t(v);
}

ShortStr ChooseStr(bool Cond, const ShortStr& IfFalse, const ShortStr& IfTrue) { return Cond ? IfTrue : IfFalse; }

// The false choice comes first in ChooseStr, so N == 1 picks the empty text.
ShortStr PluralSuffix(int32_t N) { return ChooseStr(N == 1, "s", ""); }

ShortStr TakeField(const ShortStr& Delim, ShortStr& S) {
  uint8_t p = PosFrom(Delim, S, 1);
  if (p == 0) {
    ShortStr all = S;
    S = ShortStr();
    return all;
  }
  ShortStr field = S.left(p - 1);
  // With "," as delimiter, "a,b,c" returns "a" and leaves "b,c"; "a," leaves an empty text.
  S = S.copy(p + Delim.length(), ShortStr::kMax);
  return field;
}

}  // namespace kavelo

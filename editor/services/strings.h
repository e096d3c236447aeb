// KAVELO's text routines: case mapping, trimming, fixed-width fields, number conversion,
// searching and field splitting. Positions are 1-based, 0 means none; results longer than 255
// characters keep their first 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

// First occurrence of Sub in S beginning at or after Start; 0 for Start 0, Start beyond S,
// an empty Sub, or no match.
uint8_t PosFrom(const ShortStr& Sub, const ShortStr& S, uint8_t Start);
// Last occurrence of Sub in S, overlapping matches counted; 0 when none or Sub is empty.
uint8_t LastPos(const ShortStr& Sub, const ShortStr& S);

ShortStr UpperCase(const ShortStr& S);
ShortStr LowerCase(const ShortStr& S);
// UpperCase on n characters in place (only a-z change), for texts that are being built.
void UpperCaseInPlace(char* s, size_t n);
// The eight characters held in x (as memcpy puts them there) with a-z in upper case: the top
// bit of a byte of `lower` is set when the byte is at least 'a', below 'z' + 1 and below 128;
// taking 20h from those bytes cannot borrow.
constexpr uint64_t UpperCaseEight(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  const uint64_t low7 = x & (0x7F * kOnes);
  const uint64_t lower = (low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) & ~x & (0x80 * kOnes);
  return x - (lower >> 2);
}
// Lower case, then every letter that starts the text or follows a non-letter in upper case.
ShortStr ProperCase(const ShortStr& S);
// Without leading blanks and tabs.
ShortStr TrimLeft(const ShortStr& S);
// Without leading and trailing blanks and tabs.
ShortStr Trim(const ShortStr& S);

ShortStr Spaces(uint8_t N);
// S followed by blanks up to Width; never cut.
ShortStr PadRight(const ShortStr& S, uint8_t Width);
// Trim(S) centred in Width columns, the odd blank on the right.
ShortStr Centered(const ShortStr& S, uint8_t Width);
ShortStr CharString(char Ch, uint8_t Count);

ShortStr IntToStr(int32_t L);
// A comma between every three digits of the integer part: '1234567' gives '1,234,567'.
ShortStr GroupThousands(const ShortStr& S);
// Decimal or "$" hexadecimal, with optional leading blanks and sign; 0 for anything invalid.
int32_t StrToInt(const ShortStr& S);

ShortStr ChooseStr(bool Cond, const ShortStr& IfFalse, const ShortStr& IfTrue);
// "" for 1, "s" otherwise.
ShortStr PluralSuffix(int32_t N);

// Cuts the text before the first Delim off S and returns it; S keeps what follows the
// delimiter. Without Delim in S (or with an empty Delim) returns all of S and empties it.
ShortStr TakeField(const ShortStr& Delim, ShortStr& S);

}  // namespace kavelo

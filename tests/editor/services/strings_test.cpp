/*
 * Checks the text helpers on ShortStr values, which hold at most 255 characters and count
 * positions from 1. Most helpers return a new text or number, and S turns their texts into
 * std::string for comparison; TakeField also shortens the text it is given, so its tests follow
 * that text from call to call. The tables concentrate on empty input, the 255-character limit,
 * bytes outside ASCII and the ends of the 32-bit range.
 */
#include "editor/services/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace kavelo {
namespace {

std::string S(const ShortStr& s) { return s.str(); }

TEST(PosFromTest, Cases) {
  struct Case {
    const char* sub;
    const char* s;
    uint8_t start;
    uint8_t want;
  };
  // A result of 0 means not found, which is also the answer for a start of 0, a start past the end
  // and an empty search text. The result counts from the beginning of the text and not from the
  // start: "AB" searched from 2 in "ABAB" is found at 3.
  const Case cases[] = {
      {"B", "ABAB", 3, 4}, {"B", "ABAB", 5, 0},  {"B", "ABAB", 0, 0},   {"B", "ABAB", 1, 2},
      {"B", "ABAB", 4, 4},  // Start equal to the length searches the last character
      {"", "ABAB", 1, 0},  {"AB", "ABAB", 2, 3}, {"ABC", "ABAB", 1, 0}, {"x", "", 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PosFrom(c.sub, c.s, c.start), c.want) << c.sub << " in " << c.s << " from " << int(c.start);
}

TEST(LastPosTest, Cases) {
  // The backslashes stand at 3 and 7, and the later one wins.
  EXPECT_EQ(LastPos("\\", "C:\\DOS\\BIN"), 7);
  EXPECT_EQ(LastPos("x", "abc"), 0);
  EXPECT_EQ(LastPos("aa", "aaa"), 2);  // overlapping occurrences count
  EXPECT_EQ(LastPos("", "abc"), 0);
  EXPECT_EQ(LastPos("c", "abc"), 3);
}

TEST(LastPosTest, FindsAMatchAtTheEndOfAFullText) {
  // The only 'b' stands at 255, the highest position a one-byte length can express, so a search
  // that stops one short misses it.
  std::string text(254, 'a');
  text.push_back('b');
  ShortStr s(text);
  EXPECT_EQ(LastPos("b", s), 255);
  EXPECT_EQ(LastPos("a", s), 254);
}

TEST(CaseTest, OnlyAsciiLettersChange) {
  // The z also ends the hex escape before it, as it is no hex digit. The two high bytes are
  // letters in code page 437 but must pass through unchanged.
  std::string high = "\x84\xE1z";
  EXPECT_EQ(S(UpperCase(ShortStr(high))), "\x84\xE1Z");
  EXPECT_EQ(S(UpperCase("abc-XYZ 09")), "ABC-XYZ 09");
  EXPECT_EQ(S(LowerCase("ABC-xyz \x8E")), "abc-xyz \x8E");
}

// UpperCase works on eight characters at a time and the rest one by one: every byte value, at
// every place of a word and of the tail, changes only when it is a-z.
TEST(CaseTest, UpperCaseOfEveryByteAtEveryPlace) {
  // The lengths cover a tail alone (1, 7), whole words (8, 16) and both together: 9 is one word
  // and one character, 23 is two words and seven, 255 is 31 words and seven.
  for (size_t length : {1u, 7u, 8u, 9u, 16u, 23u, 255u}) {
    for (int b = 0; b < 256; ++b) {
      // Long texts are sampled to keep the run short. As 5 and 8 share no factor, the steps
      // through 255 characters still reach every offset in a word: 0, 5, 2, 7, 4, 1, 6, 3.
      for (size_t at = 0; at<length; at += length> 16 ? 5 : 1) {
        std::string text(length, 'q');
        text[at] = char(b);
        std::string want(length, 'Q');
        want[at] = b >= 'a' && b <= 'z' ? char(b - 32) : char(b);
        ASSERT_EQ(S(UpperCase(ShortStr(text))), want) << "byte " << b << " at " << at << " of " << length;
      }
    }
  }
}

TEST(CaseTest, ProperCase) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A letter is raised when no ASCII letter stands before it and lowered otherwise. Digits and
  // high bytes count as breaks, hence "3Rd" and the capital Z after 82h.
  const Case cases[] = {
      {"x-ray 3rd", "X-Ray 3Rd"}, {"MS-DOS", "Ms-Dos"}, {"", ""}, {"hello WORLD", "Hello World"}, {"a\x82z", "A\x82Z"}};
  for (const Case& c : cases) EXPECT_EQ(S(ProperCase(c.in)), c.want) << c.in;
}

TEST(TrimTest, Cases) {
  struct Case {
    const char* in;
    const char* left;
    const char* both;
  };
  // Spaces and tabs are trimmed but line feeds are kept, and blanks inside the text stay.
  const Case cases[] = {{" \t a b \t ", "a b \t ", "a b"},
                        {" \t\t ", "", ""},
                        {"", "", ""},
                        {"x", "x", "x"},
                        {"\na\n", "\na\n", "\na\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(S(TrimLeft(c.in)), c.left) << '"' << c.in << '"';
    EXPECT_EQ(S(Trim(c.in)), c.both) << '"' << c.in << '"';
  }
}

TEST(FieldWidthTest, SpacesCharStringPadRight) {
  EXPECT_EQ(S(Spaces(0)), "");
  EXPECT_EQ(S(Spaces(3)), "   ");
  EXPECT_EQ(Spaces(255).length(), 255);
  EXPECT_EQ(S(CharString('\xC4', 4)), "\xC4\xC4\xC4\xC4");
  EXPECT_EQ(S(CharString('x', 0)), "");
  EXPECT_EQ(S(PadRight("ab", 5)), "ab   ");
  EXPECT_EQ(S(PadRight("123456789012", 10)), "123456789012");  // never cut
  EXPECT_EQ(S(PadRight("", 0)), "");
}

TEST(FieldWidthTest, Centered) {
  struct Case {
    const char* in;
    uint8_t width;
    const char* want;
  };
  // Spare columns are split between both sides and an odd one goes to the left: "ABC" in 10 leaves
  // 7, so 4 before and 3 after.
  const Case cases[] = {
      {"OK", 10, "    OK    "},  {"Cancel", 10, "  Cancel  "},
      {"ABC", 10, "    ABC   "}, {"  OK  ", 10, "    OK    "},       // trimmed first
      {"", 4, "    "},           {"TOOLONGTEXT", 4, "TOOLONGTEXT"},  // wider than the field: no negative indent
  };
  for (const Case& c : cases) EXPECT_EQ(S(Centered(c.in, c.width)), c.want) << c.in;
}

TEST(NumberTest, IntToStr) {
  EXPECT_EQ(S(IntToStr(0)), "0");
  EXPECT_EQ(S(IntToStr(-17)), "-17");
  EXPECT_EQ(S(IntToStr(2147483647)), "2147483647");
  // The lowest value has no positive counterpart in 32 bits, so it cannot be converted by negating
  // it first.
  EXPECT_EQ(S(IntToStr(INT32_MIN)), "-2147483648");
}

// Blanks around the number are dropped and only the digits before the decimal point are grouped.
// The sign is not counted as a digit, so "-123" gets no comma.
TEST(NumberTest, GroupThousands) {
  struct Case {
    const char* in;
    const char* want;
  };
  // clang-format off
  const Case cases[] = {{"1234567", "1,234,567"}, {"-1234", "-1,234"},          {"-123", "-123"},
                        {"123456", "123,456"},    {"1234.5678", "1,234.5678"}, {" 12345 ", "12,345"},
                        {"1.5", "1.5"},           {".5", ".5"},                {"", ""},
                        {"1000", "1,000"},        {"999", "999"},              {"-2147483648", "-2,147,483,648"}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(S(GroupThousands(c.in)), c.want) << c.in;
}

TEST(NumberTest, GroupThousandsOfAFullTextStaysWithin255) {
  // Full grouping would need 84 commas, (255 - 1) / 3, and so 339 characters. The result must stop
  // at 255 and still begin with a digit.
  ShortStr r = GroupThousands(ShortStr(std::string(255, '9')));
  EXPECT_EQ(r.length(), 255);
  EXPECT_EQ(r.at(1), '9');
}

TEST(NumberTest, StrToInt) {
  struct Case {
    const char* in;
    int32_t want;
  };
  // Bad input gives 0, which a caller cannot tell from a real zero. Leading spaces are skipped,
  // while a tab or a trailing space spoils the number. Hex values may fill all 32 bits, so
  // $FFFFFFFF is -1, but $100000000 needs a 33rd bit; leading zeros do not count towards that
  // limit.
  const Case cases[] = {
      // clang-format off
      {"  42", 42},          {"42 ", 0},           {"$1F", 31},          {"-$10", -16},
      {"2147483648", 0},     {"-2147483648", INT32_MIN}, {"2147483647", 2147483647}, {"-2147483649", 0},
      {"$FFFFFFFF", -1},     {"$100000000", 0},    {"$000000001", 1},    {"$1f", 31},
      {"+7", 7},             {"-0", 0},            {"", 0},              {"+", 0},
      {"-", 0},              {"$", 0},             {"-$", 0},            {"\t5", 0},
      {"1a", 0},             {"$1G", 0},           {"0042", 42},         {"--1", 0},
      // clang-format on
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.in), c.want) << '"' << c.in << '"';
}

TEST(ChoiceTest, ChooseStrAndPluralSuffix) {
  EXPECT_EQ(S(ChooseStr(false, "no", "yes")), "no");
  EXPECT_EQ(S(ChooseStr(true, "no", "yes")), "yes");
  EXPECT_EQ(S(PluralSuffix(1)), "");
  // Only exactly 1 is singular; zero and -1 take the suffix too.
  for (int32_t n : {0, 2, -1, 100}) EXPECT_EQ(S(PluralSuffix(n)), "s") << n;
}

TEST(TakeFieldTest, SplitsFieldByField) {
  // Each call returns the text before the first delimiter and removes both from s. Without a
  // delimiter the rest is taken whole and s ends up empty.
  ShortStr s = "a, b, c";
  EXPECT_EQ(S(TakeField(", ", s)), "a");
  EXPECT_EQ(S(s), "b, c");
  EXPECT_EQ(S(TakeField(", ", s)), "b");
  EXPECT_EQ(S(s), "c");
  EXPECT_EQ(S(TakeField(", ", s)), "c");
  EXPECT_EQ(S(s), "");
}

TEST(TakeFieldTest, EdgeCases) {
  ShortStr s = "abc";
  EXPECT_EQ(S(TakeField("", s)), "abc");  // empty delimiter: all of S
  EXPECT_EQ(S(s), "");
  s = ";x";
  EXPECT_EQ(S(TakeField(";", s)), "");
  EXPECT_EQ(S(s), "x");
  // A trailing delimiter leaves s empty just as a last field does, so a loop that ends on an empty
  // s gives no final empty field.
  s = "x;";
  EXPECT_EQ(S(TakeField(";", s)), "x");
  EXPECT_EQ(S(s), "");
}

}  // namespace
}  // namespace kavelo

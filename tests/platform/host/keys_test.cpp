/*
 * Checks three ways of turning input into PC keystrokes: a written key notation, the byte
 * sequences of a terminal, and plain text. All three yield the same kind of key word, so the tests
 * compare the same numbers. The terminal decoder keeps state between calls: bytes are fed in, then
 * keys are taken until none is left, and the caller says whether a pause has ended the wait for
 * the rest of a sequence.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/host/key_sources.h"
#include "platform/host/keynotation.h"
#include "platform/host/terminal_keys.h"

namespace pc {
namespace {

// The high byte of key is the scan code and the low byte the character: 0x1E61 is the A key giving
// 'a'. In shift, 0x02 is Shift, 0x04 Ctrl and 0x08 Alt.
struct KeyCase {
  const char* input;
  uint16_t key;
  uint16_t shift;
};

// PrintToString escapes control bytes, so that a failure message does not send Esc sequences to
// the terminal.
std::string describe(const KeyCase& c) { return testing::PrintToString(std::string(c.input)); }

TEST(KeyNotation, SingleKeys) {
  // "{{" stands for one brace, while a closing brace outside a name is plain. Ctrl-M keeps the
  // scan code 32h of the M key, although its character 0Dh is that of Enter. Characters without a
  // key of their own, such as é, get scan code 0 and their code page 437 byte.
  const KeyCase cases[] = {
      // clang-format off
      {"a", 0x1E61, 0},          {"A", 0x1E41, 0x02},       {"!", 0x0221, 0x02},
      {"?", 0x353F, 0x02},       {" ", 0x3920, 0},          {"\\", 0x2B5C, 0},
      {"{Enter}", 0x1C0D, 0},    {"{Esc}", 0x011B, 0},      {"{Tab}", 0x0F09, 0},
      {"{S-Tab}", 0x0F00, 0x02}, {"{BS}", 0x0E08, 0},       {"{C-BS}", 0x0E7F, 0x04},
      {"{C-Enter}", 0x1C0A, 0x04}, {"{Up}", 0x4800, 0},     {"{Down}", 0x5000, 0},
      {"{Left}", 0x4B00, 0},     {"{Right}", 0x4D00, 0},    {"{PgUp}", 0x4900, 0},
      {"{PgDn}", 0x5100, 0},     {"{Home}", 0x4700, 0},     {"{End}", 0x4F00, 0},
      {"{Ins}", 0x5200, 0},      {"{Del}", 0x5300, 0},      {"{F1}", 0x3B00, 0},
      {"{F10}", 0x4400, 0},      {"{F11}", 0x8500, 0},      {"{F12}", 0x8600, 0},
      {"{C-Left}", 0x7300, 0x04}, {"{C-Right}", 0x7400, 0x04}, {"{C-A}", 0x1E01, 0x04},
      {"{C-Z}", 0x2C1A, 0x04},   {"{C-m}", 0x320D, 0x04},   {"{A-X}", 0x2D00, 0x08},
      {"{S-F1}", 0x5400, 0x02},  {"{{", 0x1A7B, 0x02},      {"}", 0x1B7D, 0x02},
      {"é", 0x0082, 0},          {"░", 0x00B0, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    KeyParse p = parseKeyNotation(c.input);
    ASSERT_EQ(p.error, "") << describe(c);
    // Must stop the test on failure, since keys[0] is read next.
    ASSERT_EQ(p.keys.size(), 1u) << describe(c);
    EXPECT_EQ(p.keys[0].key, c.key) << describe(c);
    EXPECT_EQ(p.keys[0].shift, c.shift) << describe(c);
  }
}

TEST(KeyNotation, SequenceKeepsOrder) {
  KeyParse p = parseKeyNotation("x{{y}{Down}\n");
  ASSERT_EQ(p.error, "");
  std::vector<uint16_t> words;
  for (auto k : p.keys) words.push_back(k.key);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x2D78, 0x1A7B, 0x1579, 0x1B7D, 0x5000, 0x1C0D}));
}

// A missing closing brace makes the rest of the input the bad token, and a character outside code
// page 437 is an error too.
TEST(KeyNotation, ErrorsNameTheBadToken) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab{Foo}cd", "{Foo}"}, {"{C-1}", "{C-1}"}, {"{C-A-X}", "{C-A-X}"},
      {"{Enter", "{Enter"},   {"{}", "{}"},       {"x€", "€"},
  };
  for (auto [input, token] : cases) {
    KeyParse p = parseKeyNotation(input);
    EXPECT_NE(p.error.find(token), std::string::npos) << input << ": " << p.error;
  }
}

// Feeds all bytes at once and takes keys until none is left. With timedOut false, an unfinished
// sequence at the end yields nothing.
std::vector<KeyStroke> decodeAll(std::string_view bytes, bool timedOut = false, uint8_t erase = 0x7F) {
  TerminalKeyDecoder d(erase);
  d.feed(bytes);
  std::vector<KeyStroke> keys;
  while (auto k = d.next(timedOut)) keys.push_back(*k);
  return keys;
}

TEST(TerminalKeyDecoder, Sequences) {
  // The number after the semicolon is 1 plus the modifiers: 2 is Shift, 5 is Ctrl. A terminal
  // sends CR for Enter, so LF means Ctrl-Enter. Esc before a letter is Alt; that literal is split
  // because 'a' would extend the hex escape.
  const KeyCase cases[] = {
      // clang-format off
      {"\x1b[A", 0x4800, 0},       {"\x1bOA", 0x4800, 0},       {"\x1b[B", 0x5000, 0},
      {"\x1b[1;5D", 0x7300, 0x04}, {"\x1b[1;5C", 0x7400, 0x04}, {"\x1b[1;2A", 0x4800, 0x02},
      {"\x1bOP", 0x3B00, 0},       {"\x1bOS", 0x3E00, 0},       {"\x1b[11~", 0x3B00, 0},
      {"\x1b[15~", 0x3F00, 0},     {"\x1b[21~", 0x4400, 0},     {"\x1b[24~", 0x8600, 0},
      {"\x1b[[A", 0x3B00, 0},      {"\x1b[1;2P", 0x5400, 0x02}, {"\x1b[Z", 0x0F00, 0x02},
      {"\x1b[H", 0x4700, 0},       {"\x1b[F", 0x4F00, 0},       {"\x1b[1~", 0x4700, 0},
      {"\x1b[4~", 0x4F00, 0},      {"\x1b[2~", 0x5200, 0},      {"\x1b[3~", 0x5300, 0},
      {"\x1b[5~", 0x4900, 0},      {"\x1b[6;5~", 0x7600, 0x04}, {"\r", 0x1C0D, 0},
      {"\n", 0x1C0A, 0x04},        {"\t", 0x0F09, 0},           {"\x7f", 0x0E08, 0},
      {"\x08", 0x0E7F, 0x04},      {"\x01", 0x1E01, 0x04},      {"\x1a", 0x2C1A, 0x04},
      {"\x1b" "a", 0x1E00, 0x08},  {"\x1b[27;5;13~", 0x1C0A, 0x04}, {"\x1b[13;5u", 0x1C0A, 0x04},
      {"q", 0x1071, 0},            {"Q", 0x1051, 0x02},         {"\xc3\xa9", 0x0082, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    auto keys = decodeAll(c.input);
    ASSERT_EQ(keys.size(), 1u) << describe(c);
    EXPECT_EQ(keys[0].key, c.key) << describe(c);
    EXPECT_EQ(keys[0].shift, c.shift) << describe(c);
  }
}

// The byte named as erase is plain Backspace and the other one becomes Ctrl-Backspace, the reverse
// of the default.
TEST(TerminalKeyDecoder, BackspaceFollowsTheTerminalsEraseByte) {
  auto keys = decodeAll("\x08\x7f", false, 0x08);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 0x0E08);
  EXPECT_EQ(keys[1].key, 0x0E7F);
}

TEST(TerminalKeyDecoder, LoneEscWaitsForTheTimeout) {
  TerminalKeyDecoder d;
  d.feed("\x1b");
  // Esc may be the start of a sequence, so it is held back and stays in the decoder until a call
  // reports the timeout.
  EXPECT_FALSE(d.next(false));
  EXPECT_TRUE(d.incomplete());
  auto k = d.next(true);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->key, 0x011B);
  EXPECT_FALSE(d.incomplete());
}

TEST(TerminalKeyDecoder, SequenceSplitAcrossReads) {
  TerminalKeyDecoder d;
  d.feed("\x1b[1;");
  EXPECT_FALSE(d.next(false));
  // The decoder kept "\x1b[1;" and now completes it as Ctrl-Left.
  d.feed("5D");
  auto k = d.next(false);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->key, 0x7300);
  // A sequence cut off by the timeout is a lone Esc followed by its characters.
  auto keys = decodeAll("\x1b[", true);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 0x011B);
  EXPECT_EQ(keys[1].key, 0x1A5B);
}

TEST(TerminalKeyDecoder, UnknownAndOverlongSequencesAreDropped) {
  // The unknown sequence ends at '~' and the over-long one at 'A'. Both vanish whole, so only x
  // and y remain and none of the 200 digits is typed.
  auto keys = decodeAll("\x1b[99~x\x1b[" + std::string(200, '1') + "Ay");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 0x2D78);
  EXPECT_EQ(keys[1].key, 0x1579);
  // Split across reads, the over-long sequence is dropped all the same; a pause ends it.
  TerminalKeyDecoder d;
  std::vector<uint16_t> words;
  // The braces make a list of std::string that lives as long as the loop, so the views stay valid.
  // 'A' in the third read ends the dropped sequence, and only the x after it counts.
  for (std::string_view read : {"\x1b[" + std::string(40, '1'), std::string("22;3"), std::string("Ax")}) {
    d.feed(read);
    while (auto k = d.next(false)) words.push_back(k->key);
  }
  d.feed("\x1b[" + std::string(40, '1'));
  while (auto k = d.next(true)) words.push_back(k->key);
  // The pause has ended the second long sequence, so this digit is an ordinary key again, 0x0231.
  d.feed("1");
  while (auto k = d.next(true)) words.push_back(k->key);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x2D78, 0x0231}));
}

TEST(TextKeyConverter, LinesAndCharacters) {
  TextKeyConverter c;
  std::deque<KeyStroke> keys;
  // CR LF is one Enter, and LF alone is Enter here, not Ctrl-Enter as from a terminal. Esc is a
  // plain key. The first byte of é waits in the converter for the next feed.
  c.feed("a\r\nb\n\x1b\xc3", keys);
  c.feed("\xa9\r", keys);
  std::vector<uint16_t> words;
  for (auto k : keys) words.push_back(k.key);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x011B, 0x0082, 0x1C0D}));
}

}  // namespace
}  // namespace pc

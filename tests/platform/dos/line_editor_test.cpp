// DOS's line editing: keys in, the line and its echo out, the template's keys among them.
#include <gtest/gtest.h>

#include "platform/dos/line_editor.h"

namespace pc {
namespace {

// Keys in a small notation: characters as they stand, and {F1}..{F5}, {Left}, {Right}, {Ins},
// {Del}, {BS}, {Esc}, {Tab}, {LF}, {^A} for the control characters.
struct Key {
  // The character itself for a plain key, the scan code for an extended one: 0x3B with extended
  // set is F1, without it a semicolon.
  uint8_t code;
  bool extended;
};
// A brace always opens a name, so the notation has no way to type a brace itself. Each name gives
// one key, looked up by exact, case-sensitive match.
std::vector<Key> keys(std::string_view text) {
  static const std::pair<const char*, Key> kNamed[] = {
      {"F1", {0x3B, true}},  {"F2", {0x3C, true}},   {"F3", {0x3D, true}},    {"F4", {0x3E, true}},
      {"F5", {0x3F, true}},  {"Left", {0x4B, true}}, {"Right", {0x4D, true}}, {"Ins", {0x52, true}},
      {"Del", {0x53, true}}, {"BS", {0x08, false}},  {"Esc", {0x1B, false}},  {"Tab", {0x09, false}},
      {"LF", {0x0A, false}}, {"^A", {0x01, false}},  {"^Z", {0x1A, false}},   {"Up", {0x48, true}},
  };
  std::vector<Key> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out.push_back({uint8_t(text[i]), false});
      continue;
    }
    size_t end = text.find('}', i);
    std::string_view name = text.substr(i + 1, end - i - 1);
    bool known = false;
    for (const auto& [n, k] : kNamed)
      if (name == n) out.push_back(k), known = true;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. An unknown name gives no key.
    EXPECT_TRUE(known) << name;
    // Leaves i on the closing brace, and the loop's own step then moves past it.
    i = end;
  }
  return out;
}

struct EditCase {
  const char* what;
  const char* templateText;
  const char* keys;  // Enter follows them
  const char* line;
  const char* echo;  // with the CR of Enter
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, GivesTheLineAndEchoAsDos) {
  const EditCase& k = GetParam();
  // The line holds at most 10 characters and starts at screen column 4. The column decides what a
  // tab echoes: after "a" the cursor is at column 5, so three blanks reach column 8.
  LineEditor editor(k.templateText, 10, 4);
  std::string echo;
  // The echo of all keys gathers in one string, and no key before Enter may end the line.
  for (const Key& key : keys(k.keys)) ASSERT_EQ(editor.key(key.code, key.extended, echo), LineEditor::Step::Editing);
  EXPECT_EQ(editor.key(0x0D, false, echo), LineEditor::Step::Done);
  EXPECT_EQ(editor.line(), k.line) << k.what;
  EXPECT_EQ(echo, k.echo) << k.what;
}

// In the echo, "\b \b" wipes one column, so ^A needs it twice and a third Left on an empty line
// adds nothing. The template keeps a position beside the line: with "dir /w", F1 twice gives "di",
// backspace leaves "d" and steps the template back, and F3 then copies "ir /w". Escape returns
// that position to the start. F5 echoes "@" and begins again at column 4 with "ver" as the new
// template.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        EditCase{"typing", "", "dir", "dir", "dir\r"},
        EditCase{"backspace takes the last character back", "", "dirx{BS}", "dir", "dirx\b \b\r"},
        EditCase{"left arrow is backspace", "", "ab{Left}{Left}{Left}c", "c", "ab\b \b\b \bc\r"},
        EditCase{"a control character shows as ^X and takes two columns back", "", "a{^A}{BS}", "a", "a^A\b \b\b \b\r"},
        EditCase{"a tab echoes blanks to the next multiple of 8 and goes back as far", "", "a{Tab}{BS}b", "ab",
                 "a   \b \b\b \b\b \bb\r"},
        EditCase{"escape cancels the line: a backslash, a new line at the start column", "", "dir{Esc}ver", "ver",
                 "dir\\\r\n    ver\r"},
        EditCase{"a line feed moves the screen, not the line", "", "a{LF}b", "ab", "a\r\nb\r"},
        EditCase{"the line takes no more than its size", "", "abcdefghijkl", "abcdefghij", "abcdefghij\r"},
        EditCase{"F3 copies the rest of the template", "dir /w", "{F3}", "dir /w", "dir /w\r"},
        EditCase{"a typed character takes the place of one of the template", "dir /w", "x{F3}", "xir /w", "xir /w\r"},
        EditCase{"F1 and Right copy one character each", "dir /w", "{F1}{Right}", "di", "di\r"},
        EditCase{"F2 x copies up to the next x", "dir /w", "{F2}w", "dir /", "dir /\r"},
        EditCase{"F2 with a character the template lacks copies nothing", "dir /w", "{F2}q", "", "\r"},
        EditCase{"F4 x skips up to the next x", "dir /w", "{F4}/{F3}", "/w", "/w\r"},
        EditCase{"Del skips a character of the template", "dir /w", "{Del}{F3}", "ir /w", "ir /w\r"},
        EditCase{"Ins types in front of the template", "dir /w", "{Ins}x{F3}", "xdir /w", "xdir /w\r"},
        EditCase{"backspace goes back in the template too", "dir /w", "{F1}{F1}{BS}{F3}", "dir /w", "di\b \bir /w\r"},
        EditCase{"escape keeps the template", "dir /w", "ab{Esc}{F3}", "dir /w", "ab\\\r\n    dir /w\r"},
        EditCase{"F5 makes the line the template", "dir /w", "ver{F5}{F3}", "ver", "ver@\r\n    ver\r"},
        EditCase{"other extended keys do nothing", "dir", "{Up}a", "a", "a\r"},
        EditCase{"Ctrl-Z is a character of the line", "", "a{^Z}", "a\x1A", "a^Z\r"}));

}  // namespace
}  // namespace pc

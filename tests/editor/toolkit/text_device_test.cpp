/*
 * Tests the text-file driver that connects Output and Input to the screen and the line editor. A
 * record is assigned to the device, given a buffer and opened; after that, written text goes
 * through the buffer to the window, and a read takes a line typed at the cursor. Control
 * characters are handled here according to the toolkit's flags.
 */
#include "editor/toolkit/text_device.h"

#include "editor/toolkit/screen.h"
#include "tests/editor/toolkit/toolkit_fixture.h"

namespace kavelo::testing {
namespace {

// Standard output on the screen device, its buffer somewhere in free memory.
class TextDevice : public ScreenTest {
 protected:
  TextDevice() {
    AssignCrtDevice(tk, out);
    out.Buffer = pc::FarPtr(0x6000, 0);
    RewriteText(tk, out);
  }
  TextFile out;
};

TEST_F(TextDevice, AssignCrtDeviceSetsUpTheRecord) {
  TextFile f;
  AssignCrtDevice(tk, f);
  // The device has no DOS handle behind it, so the handle field holds 0xFFFF.
  EXPECT_EQ(f.Handle, 0xFFFF);
  EXPECT_EQ(f.Mode, fmClosed);
  EXPECT_EQ(f.BufSize, 128);
  EXPECT_EQ(f.Name, ShortStr("CRT"));
  f.Buffer = pc::FarPtr(0x6100, 0);
  AppendText(tk, f);
  EXPECT_EQ(f.Mode, fmOutput);
  CloseText(tk, f);
  EXPECT_EQ(f.Mode, fmClosed);
}

TEST_F(TextDevice, CarriageReturnGoesBackToColumnOneAndOverwrites) {
  SetWindow(tk, 3, 2, 20, 5);
  // CR moves only the cursor, so the C replaces the A and the B stays.
  WriteTo(tk, out, "AB\rC");
  EXPECT_EQ(row(2, 1, 3), "CB ");
  WriteTo(tk, out, "\r\nx");
  EXPECT_EQ(ch(2, 2), 'x');
}

TEST_F(TextDevice, BackspaceInColumnOneGoesToTheWindowsLastColumn) {
  SetWindow(tk, 3, 2, 20, 5);
  WriteTo(tk, out, "ab\b");
  EXPECT_EQ(WhereX(tk), 2);
  EXPECT_EQ(row(2, 1, 2), "ab");  // not erased
  // The window is 18 columns wide. Backspace from column 1 wraps to column 18 of the same row, not
  // of the row above.
  WriteTo(tk, out, "\r\b");
  EXPECT_EQ(WhereX(tk), 18);
  EXPECT_EQ(WhereY(tk), 1);
}

TEST_F(TextDevice, LineFeedOnTheBottomRowScrollsOrWrapsByScrollAtBottom) {
  SetWindow(tk, 1, 1, 10, 3);
  // The last line feed scrolls "one" out of the window and leaves the cursor in column 4, after
  // "abc".
  WriteTo(tk, out, "one\r\ntwo\r\nabc\n");
  EXPECT_EQ(row(0, 0, 3), "two");
  EXPECT_EQ(WhereX(tk), 4);
  EXPECT_EQ(WhereY(tk), 3);
  tk.ScrollAtBottom = false;
  WriteTo(tk, out, "\n");
  EXPECT_EQ(WhereX(tk), 4);
  EXPECT_EQ(WhereY(tk), 1);
  EXPECT_EQ(row(0, 0, 3), "two");
}

TEST_F(TextDevice, TabAndBellAreGlyphsAndControlCharsOffShowsEverything) {
  WriteTo(tk, out, "\t\a");
  EXPECT_EQ(row(0, 0, 2), "\t\a");
  tk.ControlChars = false;
  WriteTo(tk, out, "\r\n");
  EXPECT_EQ(row(2, 0, 2), "\r\n");
}

// The buffer takes 128 characters, so 300 need more than one flush, and none may be lost or
// swapped between them.
TEST_F(TextDevice, OutputLongerThanTheBufferArrivesInOrder) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
  WriteTo(tk, out, text);
  std::string shown;
  for (int i = 0; i < 300; ++i) shown += ch(i % 80, i / 80);
  EXPECT_EQ(shown, text);
}

TEST_F(TextDevice, ReadingTakesALineFromTheLineEditor) {
  hookKeyboard();
  TextFile in;
  AssignCrtDevice(tk, in);
  in.Buffer = pc::FarPtr(0x6100, 0);
  ResetText(tk, in);
  // Both lines are typed ahead. The first read must stop at its Enter and leave the second line
  // for the next read.
  typeText("hello");
  type({0x1C0D});
  typeText("x");
  type({0x1C0D});
  EXPECT_EQ(ReadLnFrom(tk, in), ShortStr("hello"));
  EXPECT_EQ(WhereY(tk), 2);
  EXPECT_EQ(ReadLnFrom(tk, in), ShortStr("x"));
}

}  // namespace
}  // namespace kavelo::testing

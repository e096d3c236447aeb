#include "platform/host/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

class RendererTest : public testing::Test {
 protected:
  RendererTest() : renderer([this](std::string_view s) { out.append(s); }) {
    screen.cells.assign(80 * 25, 0x0720);
    screen.cursorShape = 0x0607;
  }
  // Draws and returns what was sent for this frame.
  std::string frame(TerminalSize size = {80, 25}) {
    out.clear();
    renderer.draw(screen, size);
    return out;
  }
  void put(int x, int y, uint8_t ch, uint8_t attr = 0x07) {
    screen.cells[size_t(y * 80 + x)] = uint16_t(ch | attr << 8);
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  TextScreen screen;
  std::string out;
  Renderer renderer;
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsThenUnchangedFramesSendNothing) {
  put(0, 0, 'H');
  std::string first = frame();
  EXPECT_TRUE(first.starts_with("\x1b[0;37;40m\x1b[2J\x1b[HH")) << first;
  EXPECT_NE(first.find("\x1b[3 q"), std::string::npos);  // underline cursor
  EXPECT_EQ(frame(), "");
}

// The terminal is cleared in the background of most blanks, and those cells need nothing more:
// here a blue screen with a word and a grey row.
TEST_F(RendererTest, AFullRedrawClearsInTheCommonestBlankColourAndLeavesThoseBlanksAlone) {
  screen.cells.assign(80 * 25, 0x1F20);
  for (int x = 0; x < 80; ++x) put(x, 24, ' ', 0x70);
  put(5, 5, 'H', 0x1F);
  put(6, 5, 'i', 0x1E);
  screen.cursorHidden = true;
  EXPECT_EQ(frame(), "\x1b[0;37;44m\x1b[2J\x1b[6;6H\x1b[97mH\x1b[93mi\x1b[25H\x1b[47m\x1b[K\x1b[?25l");
}

// A blank shows only its background: its foreground or blinking changes nothing on the
// terminal, and costs no attribute change when it is written.
TEST_F(RendererTest, BlanksLookTheSameInAnyForeground) {
  frame();
  put(0, 1, 'a', 0x1F);
  put(1, 1, ' ', 0x9E);
  put(2, 1, 'b', 0x1F);
  EXPECT_EQ(frame(), "\n\x1b[97;44ma b\x1b[H");
  put(1, 1, ' ', 0x1C);
  put(3, 1, ' ', 0x0F);
  EXPECT_EQ(frame(), "");
}

TEST_F(RendererTest, OneChangedCellSendsOnlyThatCell) {
  frame();
  put(10, 5, 'X');
  // To the cell, the character, back to the cursor at the top left.
  EXPECT_EQ(frame(), "\x1b[6;11HX\x1b[H");
}

TEST_F(RendererTest, ShortGapsAreRewrittenInsteadOfMoving) {
  frame();
  put(10, 5, 'X');
  put(12, 5, 'Y');
  put(10, 6, 'Z');
  EXPECT_EQ(frame(), "\x1b[6;11HX Y\n\b\b\bZ\x1b[H");
}

TEST_F(RendererTest, AttributesChangeOnlyWhenNeeded) {
  frame();
  put(0, 1, 'a', 0x1F);  // bright white on blue
  put(1, 1, 'b', 0x1F);
  put(2, 1, 'c', 0x1E);  // yellow on blue: only the foreground changes
  put(3, 1, 'd', 0x9E);  // blinking
  EXPECT_EQ(frame(), "\n\x1b[97;44mab\x1b[93mc\x1b[5md\x1b[H");
  put(4, 1, 'e');
  EXPECT_EQ(frame(), "\n\x1b[5G\x1b[37;40;25me\x1b[H");
}

TEST_F(RendererTest, MonochromeAttributes) {
  screen.mono = true;
  frame();
  put(0, 0, 'u', 0x01);
  put(1, 0, 'r', 0x70);
  EXPECT_EQ(frame(), "\x1b[4mu\x1b[30;47;24mr\r");
}

TEST_F(RendererTest, GlyphsOfTheControlRange) {
  frame();
  put(0, 0, 0x10);
  put(1, 0, 0x0E);
  put(2, 0, 0xB3);
  EXPECT_EQ(frame(), "►♫│\r");  // back to the cursor on the same row
}

TEST_F(RendererTest, CursorPlaceAndShape) {
  frame();
  screen.cursorX = 5;
  screen.cursorY = 2;
  EXPECT_EQ(frame(), "\x1b[3;6H");
  screen.cursorHidden = true;
  EXPECT_EQ(frame(), "\x1b[?25l");
  screen.cursorHidden = false;
  screen.cursorShape = 0x000F;
  EXPECT_EQ(frame(), "\x1b[1 q\x1b[?25h");
  EXPECT_EQ(cursorLook(screen), CursorLook::Block);
}

TEST_F(RendererTest, SmallTerminalGetsAMessageThenAFullRedraw) {
  frame();
  std::string message = frame({70, 20});
  EXPECT_NE(message.find("too small"), std::string::npos);
  EXPECT_NE(message.find("80x25"), std::string::npos);
  EXPECT_NE(message.find("70x20"), std::string::npos);
  EXPECT_EQ(frame({70, 20}), "");
  put(0, 0, 'A');
  std::string redraw = frame({100, 30});
  // Cleared, and only the cell that is not a blank drawn.
  EXPECT_TRUE(redraw.starts_with("\x1b[0;37;40m\x1b[2J\x1b[HA")) << redraw;
  EXPECT_EQ(Count(redraw, "\x1b[K") + Count(redraw, "X"), 0u) << redraw;
}

// The notice is broken at blanks to the terminal's width, as many lines as it has, and says
// that the program goes on meanwhile.
TEST_F(RendererTest, SmallTerminalNoticeBreaksBetweenWordsAndSaysTheProgramRuns) {
  const std::string words =
      "The terminal is too small: this DOS screen needs 80x25, the terminal has WxH. The program is still "
      "running; enlarge the window to see it.";
  for (TerminalSize size : {TerminalSize{79, 25}, TerminalSize{30, 10}, TerminalSize{12, 24}, TerminalSize{20, 3}}) {
    std::string notice = frame(size);
    const std::string clear = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
    ASSERT_TRUE(notice.starts_with(clear)) << size.columns;
    notice.erase(0, clear.size());
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
      size_t end = notice.find("\r\n", at);
      lines.push_back(notice.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    std::string joined;
    for (const std::string& l : lines) {
      EXPECT_LE(int(l.size()), size.columns) << l;
      joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_LE(int(lines.size()), size.rows) << size.columns;
    std::string expected = words;
    expected.replace(expected.find("WxH"), 3, std::to_string(size.columns) + "x" + std::to_string(size.rows));
    if (int(lines.size()) < size.rows)
      EXPECT_EQ(joined, expected) << "every word, none cut";
    else
      EXPECT_TRUE(expected.starts_with(joined + " ")) << "the first words, none cut: " << joined;
  }
}

TEST_F(RendererTest, ForgetRedrawsEverything) {
  put(3, 3, 'Q');
  frame();
  renderer.forget();
  std::string redraw = frame();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos) << redraw;
  EXPECT_NE(redraw.find("Q"), std::string::npos) << redraw;
}

// Blanks in one style: 8 or more are erased (to the row's end with EL), fewer are written; an
// underlined blank is always written, since erasing takes the underline away.
TEST_F(RendererTest, LongBlankRunsAreErased) {
  for (int x = 0; x < 80; ++x) put(x, 2, 'x', 0x1F);
  frame();
  for (int x = 10; x < 18; ++x) put(x, 2, ' ', 0x1F);
  for (int x = 30; x < 37; ++x) put(x, 2, ' ', 0x1F);
  for (int x = 70; x < 80; ++x) put(x, 2, ' ', 0x1F);
  // The pen's background is still blue: the erasing needs no attribute change.
  EXPECT_EQ(frame(), "\x1b[3;11H\x1b[8X\x1b[31G       \x1b[71G\x1b[K\x1b[H");
  screen.mono = true;
  frame();
  for (int x = 0; x < 80; ++x) put(x, 4, ' ', 0x01);  // underlined on the monochrome adapter
  EXPECT_EQ(Count(frame(), " "), 80u);
}

}  // namespace
}  // namespace pc

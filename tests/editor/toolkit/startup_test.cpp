/*
 * Runs the toolkit's start and end inside a real DOS program, where it takes over interrupt
 * vectors and the standard streams and must give both back. Each test passes a body to the rig,
 * which attaches a toolkit without starting it; the body calls InitToolkit itself. The rig notes
 * the vectors before and after the program, together with the DOS output and the final screen, so
 * a test can check what is left once the program has ended.
 */
#include "editor/toolkit/startup.h"

#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"
#include "editor/toolkit/text_device.h"
#include "tests/editor/toolkit/toolkit_dos_rig.h"

namespace kavelo::testing {
namespace {

using Startup = ToolkitDosRig;

TEST_F(Startup, HooksTheFiveVectorsWithStubsInTheCodeArea) {
  run([&](ToolkitRun& r) {
    InitToolkit(r.tk);
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) {
      // The rig puts the code area at the start of segment psp + 0x10, and each stub takes 8 bytes
      // of it: the third vector points to offset 16.
      EXPECT_EQ(r.m.vector(kToolkitVectors[i]), pc::FarPtr(uint16_t(r.psp + 0x10), uint16_t(8 * i)));
      EXPECT_EQ(r.tk.SavedVectors[i], before[i]);
    }
    EXPECT_TRUE(r.tk.CursorFollows && r.tk.ScrollAtBottom && r.tk.ControlChars && r.tk.InsertMode);
    EXPECT_EQ(r.tk.Output.Name, ShortStr("CRT"));
    EXPECT_EQ(r.tk.Output.Mode, fmOutput);
    EXPECT_EQ(r.tk.Input.Mode, fmInput);
  });
}

// However the program ends, the exit chain puts the vectors back and hands the chain on.
TEST_F(Startup, EveryExitPutsTheVectorsBackAndRunsTheRestOfTheChain) {
  for (uint8_t code : {uint8_t(0), uint8_t(1), uint8_t(100), uint8_t(203)}) {
    bool earlierHandlerRan = false;
    int rc = run(
        [&](ToolkitRun& r) {
          // Set before InitToolkit, so that the toolkit's exit handler finds it as the rest of the
          // chain.
          r.program.exitProc = [&] { earlierHandlerRan = true; };
          InitToolkit(r.tk);
          r.tk.BeforeDrawHook = [] {};
        },
        code);
    EXPECT_EQ(rc, code);
    EXPECT_TRUE(earlierHandlerRan) << int(code);
    for (size_t i = 0; i < kToolkitVectors.size(); ++i) EXPECT_EQ(after[i], before[i]) << int(code) << " " << i;
  }
}

TEST_F(Startup, ExitToolkitPutsTheStreamsBackOnDosAndRunsOnce) {
  run([&](ToolkitRun& r) {
    // Before InitToolkit and after ExitToolkit the same Output record writes to DOS; only the text
    // in between goes to the screen.
    WriteTo(r.tk, r.tk.Output, "before ");
    InitToolkit(r.tk);
    GotoXY(r.tk, 3, 2);
    WriteTo(r.tk, r.tk.Output, "screen");
    ExitToolkit(r.tk);
    ExitToolkit(r.tk);
    // The first call has taken the toolkit's handler off the exit chain, and nothing was there
    // before it.
    EXPECT_TRUE(r.program.exitProc == nullptr);
    WriteLnTo(r.tk, r.tk.Output, "after");
    EXPECT_EQ(r.tk.Output.Handle, 1);
    EXPECT_FALSE(EventPending(r.tk));
  });
  EXPECT_EQ(console, "before after\r\n");
  std::string row;
  for (int x = 2; x < 8; ++x) row += char(screenText.cell(x, 1));
  EXPECT_EQ(row, "screen");
}

TEST_F(Startup, AKeyReachesTheEventQueueThroughTheKeyboardInterruptChain) {
  run([&](ToolkitRun& r) {
    InitToolkit(r.tk);
    r.bios.keyboard().type({0x1E41, 0x0002});  // Shift-A
    InputEvent e;
    GetEvent(r.tk, e);
    // GetEvent does not wait but returns EvNothing on an empty queue. The machine must idle for
    // the keyboard to deliver the key.
    while (e.Kind == EvNothing) {
      r.m.idle();
      GetEvent(r.tk, e);
    }
    EXPECT_EQ(e.Kind, EvKey);
    EXPECT_EQ(e.Code, 'A');
    EXPECT_EQ(e.Detail & 0xFF, 0x02);
    EXPECT_EQ(e.Extra, 0);
  });
}

TEST_F(Startup, SeventeenKeysWhileNobodyTakesThemLoseTheLast) {
  run([&](ToolkitRun& r) {
    InitToolkit(r.tk);
    for (int i = 0; i < 17; ++i) r.bios.keyboard().type({uint16_t(0x1E00 | ('a' + i)), 0});
    // Each idle delivers one key, and no event is taken meanwhile. The queue holds 16, so the
    // newest key, q, is dropped and the older ones stay.
    for (int i = 0; i < 17; ++i) r.m.idle();
    EXPECT_TRUE(r.bios.keyboard().exhausted());  // all 17 were delivered
    std::string got;
    InputEvent e;
    for (GetEvent(r.tk, e); e.Kind == EvKey; GetEvent(r.tk, e)) got += char(e.Code);
    EXPECT_EQ(got, "abcdefghijklmnop");
  });
}

TEST_F(Startup, EnhancedKeyboardGivesTheGreyKeysTheirKeypadCodes) {
  run([&](ToolkitRun& r) {
    // Sets the BIOS flag for an enhanced keyboard, which has to be there before InitToolkit looks
    // for it.
    r.m.mem().wb(0x496, uint8_t(r.m.mem().rb(0x496) | 0x10));
    InitToolkit(r.tk);
    EXPECT_TRUE(r.tk.EnhancedKeyboard);
    r.bios.keyboard().type({0x48E0, 0});       // grey Up
    r.bios.keyboard().type({0x7300, 0x0004});  // Ctrl-Left
    // ReadKey gives a key without a character in two calls, first zero and then the scan code. The
    // 0xE0 that marks a grey key must not come through as a character.
    EXPECT_EQ(ReadKey(r.tk), '\0');
    EXPECT_EQ(ReadKey(r.tk), '\x48');
    InputEvent e;
    while (!EventPending(r.tk)) r.m.idle();
    GetEvent(r.tk, e);
    EXPECT_EQ(e.Code, 0x7300);
    EXPECT_TRUE(e.Detail & 0x04);
  });
}

}  // namespace
}  // namespace kavelo::testing

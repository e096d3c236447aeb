// The prompt's keys as DOS has them (ESC, F3, Backspace, Ctrl-C) and Ctrl-C in a batch file,
// which asks whether to end it.
#include "tests/platform/shell/shell_fixture.h"

namespace pc::test {
namespace {

class PromptKeys : public ShellFixture {};

TEST_F(PromptKeys, EscapeCancelsTheLineF3RecallsTheLastBackspaceTakesBack) {
  boot();
  type("dir x");
  press(kEsc);
  type("ver\n");
  press(kF3);
  type("\necx");
  press(kBackspace);
  type("ho hi\nEXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_EQ(console,
            "C:\\>dir x\\\r\n    ver\r\n"
            "\r\nMS-DOS Version 6.22\r\n"
            "\r\nC:\\>ver\r\n"
            "\r\nMS-DOS Version 6.22\r\n"
            "\r\nC:\\>ecx\b \bho hi\r\nhi\r\n"
            "\r\nC:\\>EXIT\r\n");
}

TEST_F(PromptKeys, CtrlCPrintsItsMarkAndAFreshPromptAndTheTemplateStays) {
  boot();
  type("ECHO one\ndir");
  press(kCtrlC);
  type("DATE\n12");
  press(kCtrlC);  // at DATE's question: back to the prompt
  press(kF3);     // the last command line, not DATE's answer
  type("\n");
  press(kCtrlC);  // at DATE's question again
  type("EXIT\n");
  EXPECT_EQ(prompt(), 0);
  const std::string date = "DATE\r\nCurrent date is Thu 01-01-2026\r\nEnter new date (mm-dd-yy): ";
  EXPECT_EQ(console,
            "C:\\>ECHO one\r\none\r\n"
            "\r\nC:\\>dir^C\r\n"
            "\r\nC:\\>" +
                date +
                "12^C\r\n"
                "\r\nC:\\>" +
                date +
                "^C\r\n"
                "\r\nC:\\>EXIT\r\n");
}

// Ctrl-C at PAUSE: "Terminate batch job (Y/N)?", a key that is neither is not taken; yes ends
// every batch file in progress (the one that CALLed it too), no goes on with the next line.
TEST_F(PromptKeys, CtrlCInABatchAsksWhetherToEndIt) {
  writeFile("OUTER.BAT", "@ECHO OFF\r\nCALL INNER\r\nECHO outer goes on\r\n");
  writeFile("INNER.BAT", "ECHO one\r\nPAUSE\r\nECHO two\r\n");
  for (char answer : {'y', 'n'}) {
    SCOPED_TRACE(answer);
    console.clear();
    boot();
    type("OUTER\n");
    press(kCtrlC);
    type(std::string("x") + answer + "EXIT\n");
    EXPECT_EQ(prompt(), 0);
    std::string asked = "C:\\>OUTER\r\none\r\nPress any key to continue . . .^C\r\nTerminate batch job (Y/N)? ";
    EXPECT_EQ(console, asked + (answer == 'y' ? "Y\r\n" : "N\r\ntwo\r\nouter goes on\r\n") + "\r\nC:\\>EXIT\r\n");
  }
}

// Ctrl-C while a program of the batch runs: the program ends, then the batch asks. A Ctrl-C
// that came in while a program ran without reading it is taken before the next line.
TEST_F(PromptKeys, CtrlCDuringAProgramOfTheBatchEndsItAndTheBatchAsks) {
  int after = 0;
  addProgram("READKEY.EXE", [&](Machine& mm, Regs&, Program&) {
    Regs r;
    r.ah = 0x08;
    call21(mm, r);
    ++after;
    return 0;
  });
  addProgram("BUSY.EXE", [](Machine& mm, Regs&, Program&) {
    mm.idle();  // the key comes in meanwhile; the program does not read it
    return 0;
  });
  writeFile("B.BAT", "@ECHO OFF\r\nREADKEY\r\nECHO first\r\nBUSY\r\nECHO second\r\n");
  boot();
  type("B\n");
  press(kCtrlC);
  type("n");
  press(kCtrlC);
  type("y");
  type("EXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(console,
            "C:\\>B\r\n^C\r\nTerminate batch job (Y/N)? N\r\nfirst\r\n"
            "^C\r\nTerminate batch job (Y/N)? Y\r\n"
            "\r\nC:\\>EXIT\r\n");
}

}  // namespace
}  // namespace pc::test

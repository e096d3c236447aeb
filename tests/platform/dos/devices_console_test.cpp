// The CON device on the screen (no host sink): output through the BIOS teletype.
#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "tests/support/stepped_pc.h"
#include "tests/support/temp_drives.h"

namespace pc {
namespace {

TEST(ConsoleOnScreen, TabsGoToTheNextMultipleOfEight) {
  ordane::test::TempDir c;
  DosConfig config;
  config.drives['C'] = c.path();
  ordane::test::SteppedPc machine(std::move(config));
  Machine& m = machine.m;
  for (char c : std::string("A\tB\t\tC\r\n12345678\tD")) {
    Regs r;
    r.ah = 0x02;
    r.dl = uint8_t(c);
    m.intr(0x21, r);
  }
  TextScreen screen = readTextScreen(m.mem());
  auto at = [&](int x, int y) { return char(screen.cell(x, y) & 0xFF); };
  EXPECT_EQ(at(0, 0), 'A');
  EXPECT_EQ(at(8, 0), 'B');
  EXPECT_EQ(at(24, 0), 'C');  // two tabs from column 9: to 16, then to 24
  EXPECT_EQ(at(1, 0), ' ');
  EXPECT_EQ(at(16, 1), 'D');  // a tab in a column that is already a multiple of 8 moves a full stop
}

}  // namespace
}  // namespace pc

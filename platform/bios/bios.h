// The PC BIOS: the data area at 0040h, text video memory, the interrupt vector table with the
// BIOS's own services (INT 05h, 08h, 09h, 10h, 11h, 12h, 15h, 16h, 1Ah, 1Bh, 1Ch, 70h, and 71h,
// which hands IRQ 9 on to the IRQ 2 vector as an AT does) as entry stubs in segment F000h, and
// the hardware models it drives (keyboard controller, port 61h, CMOS real-time clock). Every
// other vector points at a default handler: an IRET, or for a hardware interrupt line an EOI
// and IRET, so that a stray request cannot block the interrupt controllers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/hw/cmos.h"
#include "platform/hw/keyboard.h"
#include "platform/hw/port61.h"
#include "platform/machine/machine.h"

namespace pc {

// Screen sizes: 40x25, 80x25, 80x43, 80x50, 132x25, 132x43, 132x50. 40-column screens run in
// mode 1, the others in mode 3 (colour) or 7 (mono, 80 columns).
struct BiosConfig {
  int columns = 80;
  int rows = 25;
  bool mono = false;
  // The serial ports the BIOS lists at 0040:0000 (COM1 to COM4, 0 for none) and counts in
  // the equipment word. The UART models themselves are attached by whoever builds the PC.
  std::array<uint16_t, 4> comPorts = {0x3F8, 0x2F8, 0, 0};
};

// The usual base ports of COM1 to COM4.
inline constexpr std::array<uint16_t, 4> kStandardComPorts = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// Whether the BIOS can show a screen of that size (the sizes listed above).
bool validScreenSize(int columns, int rows, bool mono);

class Bios {
 public:
  // Builds the data area, video memory and vectors and attaches the hardware models. Throws
  // std::invalid_argument for a screen size the BIOS does not support. The machine must
  // outlive the BIOS.
  Bios(Machine& m, BiosConfig config = {});
  ~Bios();
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  Machine& machine() { return m_; }
  const BiosConfig& config() const { return config_; }
  KeyboardController& keyboard() { return keyboard_; }
  Cmos& cmos() { return cmos_; }
  Port61& port61() { return port61_; }

 private:
  void installVectors();
  Machine& m_;
  BiosConfig config_;
  KeyboardController keyboard_;
  Port61 port61_;
  Cmos cmos_;
};

// The text screen as a host renderer or a test sees it, read from video memory and the data
// area. The cursor counts as hidden when its shape hides it (2000h), when its first line lies
// below its last line or outside the character cell (a VGA draws nothing then), or when it
// stands outside the screen.
struct TextScreen {
  int columns = 80, rows = 25;
  int cursorX = 0, cursorY = 0;
  uint16_t cursorShape = 0;
  bool cursorHidden = false;
  bool mono = false;
  std::vector<uint16_t> cells;  // char | attr << 8, row-major

  uint16_t cell(int x, int y) const { return cells[size_t(y) * size_t(columns) + size_t(x)]; }
};

TextScreen readTextScreen(const Memory& mem);

}  // namespace pc

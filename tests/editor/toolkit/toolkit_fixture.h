// A stepped PC with a BIOS and a toolkit on its screen, for the toolkit's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"
#include "editor/toolkit/toolkit.h"
#include "platform/bios/bios.h"

namespace kavelo::testing {

class ScreenTest : public ::testing::Test {
 protected:
  explicit ScreenTest(pc::BiosConfig config = {}) : bios(m, config), tk(m) { InitScreen(tk); }

  // The cell at a 0-based screen position: character low, attribute high.
  uint16_t cell(int x, int y) const { return pc::readTextScreen(m.mem()).cell(x, y); }
  char ch(int x, int y) const { return char(cell(x, y) & 0xFF); }
  uint8_t attr(int x, int y) const { return uint8_t(cell(x, y) >> 8); }
  // The characters of row y from column x, n cells.
  std::string row(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += ch(x + i, y);
    return s;
  }
  void fillRow(int y, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) PutCell(tk, {uint8_t(i), uint8_t(y)}, uint8_t(text[i]), 0x07);
  }
  std::pair<int, int> biosCursor() const {
    auto s = pc::readTextScreen(m.mem());
    return {s.cursorX, s.cursorY};
  }

  // Puts the toolkit's keyboard handler on INT 09h in front of the BIOS's, as InitToolkit
  // does, and types keys on the keyboard; each idle of the machine delivers one.
  void hookKeyboard() {
    tk.SavedVectors[1] = m.vector(0x09);
    m.setVector(0x09, m.placeEntry(pc::FarPtr(0x5000, 0), [this](pc::Regs& r) { KeyboardHandler(tk, r); }));
  }
  void type(std::initializer_list<uint16_t> keys, uint16_t shift = 0) {
    for (uint16_t k : keys) bios.keyboard().type({k, shift});
  }
  void typeText(const std::string& text) {
    for (char c : text) bios.keyboard().type({uint16_t(uint8_t(c)), 0});
  }

  pc::Machine m;
  pc::Bios bios;
  Toolkit tk;
};

}  // namespace kavelo::testing

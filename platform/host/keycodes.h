// The BIOS key words (scan code << 8 | character) and shift flags of the keys the host can
// type, on the US keyboard layout: shared by the --keys notation, the terminal's key decoder
// and the keyboard fed from standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/hw/keyboard.h"

namespace pc {

// Shift flags as in 0040:0017.
inline constexpr uint16_t kFlagLeftShift = 0x02;
inline constexpr uint16_t kFlagCtrl = 0x04;
inline constexpr uint16_t kFlagAlt = 0x08;

// Modifier keys held with a key.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModCtrl = 2;
inline constexpr unsigned kModAlt = 4;

// clang-format off
enum class SpecialKey {
  Enter, Esc, Tab, Backspace, Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// A special key with modifiers; nothing for a combination the BIOS has no key word for.
std::optional<KeyStroke> specialKeyStroke(SpecialKey key, unsigned modifiers = 0);
// "Enter", "PgDn", "F11", "BS"... letter case ignored.
std::optional<SpecialKey> specialKeyByName(std::string_view name);

// A character typed as it stands: printable ASCII with its scan code and Shift for upper case
// and shifted symbols; the other code page 437 characters (80h-FEh) with scan code 0, as typed
// on the numeric pad with Alt.
std::optional<KeyStroke> characterKeyStroke(uint8_t cp437);
// A letter or a digit with Ctrl (a control character: Ctrl-A 1E01h) or Alt (Alt-A 1E00h),
// with Shift added for nothing; nothing for other characters.
std::optional<KeyStroke> modifiedCharacterKeyStroke(uint8_t ch, unsigned modifiers);

}  // namespace pc

// The text-mode toolkit's program-wide state: screen, window, cursor, colours, event queue,
// line editor and text device. One record per program run; every toolkit routine takes it first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "editor/shortstr.h"
#include "platform/dos/program.h"
#include "platform/machine/machine.h"

namespace kavelo {

struct Toolkit;

// A screen cell, 0-based column and row.
struct CellPos {
  uint8_t x = 0;
  uint8_t y = 0;
  friend bool operator==(CellPos, CellPos) = default;
};

// The toolkit's event record, also the element of the EventQueue.
inline constexpr uint16_t EvNothing = 0x0000;
inline constexpr uint16_t EvKey = 0x0010;
inline constexpr uint16_t EvSystem = 0x0400;

struct InputEvent {
  uint16_t Kind = EvNothing;
  uint16_t Detail = 1;
  uint16_t Code = 0;
  int16_t Extra = 0;
};

// A ring of 16 events; indices run from 1 to 16.
struct EventRing {
  static constexpr uint16_t Capacity = 16;
  std::array<InputEvent, Capacity> Events{};
  uint16_t Head = 1;
  uint16_t Tail = 1;
  uint16_t Count = 0;
};

// A text-file record as the language runtime keeps one: a buffer emptied or filled through the
// four routines of whatever the file is assigned to (a DOS handle or the screen device). The
// buffer lives in the program's memory, so that DOS can read and write it.
inline constexpr uint16_t fmClosed = 0xD7B0;
inline constexpr uint16_t fmInput = 0xD7B1;
inline constexpr uint16_t fmOutput = 0xD7B2;
inline constexpr uint16_t fmInOut = 0xD7B3;
inline constexpr uint16_t kTextBufSize = 128;

struct TextFile {
  using Routine = int16_t (*)(Toolkit&, TextFile&);
  uint16_t Handle = 0xFFFF;
  uint16_t Mode = fmClosed;
  uint16_t BufSize = kTextBufSize;
  uint16_t BufPos = 0;
  uint16_t BufEnd = 0;
  pc::FarPtr Buffer;  // BufSize bytes in the program's memory
  Routine OpenFunc = nullptr;
  Routine InOutFunc = nullptr;
  Routine FlushFunc = nullptr;
  Routine CloseFunc = nullptr;
  bool Appending = false;  // the open request was for appending
  ShortStr Name;
};

// Where the running program gives the toolkit its place: the exit chain, the PSP that owns the
// handler code, the code area for the five handler stubs (40 bytes) and the data area for the
// two standard text-file buffers (2 x 128 bytes).
struct ToolkitPlace {
  pc::Program* program = nullptr;
  uint16_t psp = 0;
  pc::FarPtr code;
  pc::FarPtr data;
};

inline constexpr uint16_t kHandlerStubBytes = 5 * 8;
inline constexpr uint16_t kStreamAreaBytes = 2 * kTextBufSize;

struct Toolkit {
  explicit Toolkit(pc::Machine& machine) : m(machine) {}
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  pc::Machine& m;
  ToolkitPlace Place;

  // --- screen, window and colours ------------------------------------------------------
  uint8_t TextAttr = 0x07;
  char BlankChar = ' ';
  CellPos WindowMin;
  CellPos WindowMax{79, 24};
  CellPos ScreenMax{79, 24};
  CellPos CursorPos;
  bool CursorFollows = true;
  bool ScrollAtBottom = true;
  bool TextModeActive = true;
  uint16_t VideoSeg = 0xB800;
  uint16_t PageOffset = 0;
  uint8_t ActivePage = 0;
  uint16_t BytesPerRow = 160;
  uint16_t StartCursorShape = 0x0D0E;
  std::function<void()> BeforeDrawHook;
  std::function<void()> AfterDrawHook;
  int BeforeDrawGuard = 0;
  int AfterDrawGuard = 0;

  // --- keyboard and events -------------------------------------------------------------
  EventRing EventQueue;
  bool EnhancedKeyboard = false;
  bool BreakPassThrough = true;
  bool PrintScreenPassThrough = true;
  bool SysReqPassThrough = true;
  uint16_t BreakCount = 0;
  uint16_t PrintScreenCount = 0;
  uint16_t SysReqPressedCount = 0;
  uint16_t SysReqReleasedCount = 0;
  std::function<void()> IdleHook;
  bool ScanPending = false;
  uint8_t PendingScan = 0;

  // --- text device ---------------------------------------------------------------------
  bool ControlChars = true;
  TextFile Output;
  TextFile Input;

  // --- line editor ---------------------------------------------------------------------
  uint8_t FieldScroll = 0;
  uint8_t FieldColumn = 1;
  bool InsertMode = true;
  ShortStr UndoText;

  // --- start-up and exit ---------------------------------------------------------------
  bool Started = false;
  std::array<pc::FarPtr, 5> SavedVectors{};  // 05h, 09h, 15h, 1Bh, 23h
  std::function<void()> SavedExitProc;
};

// The five vectors the toolkit hooks, in the order of SavedVectors and of the handler stubs.
inline constexpr std::array<uint8_t, 5> kToolkitVectors = {0x05, 0x09, 0x15, 0x1B, 0x23};

}  // namespace kavelo

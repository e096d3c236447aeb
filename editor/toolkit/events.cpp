/*
 * Gathers keyboard input from interrupt handlers and hands it out as events. KeyboardHandler moves
 * keys from the BIOS into a ring, while the system-key handlers just raise counters in the toolkit
 * or pass the interrupt on. GetEvent looks at the counters before the ring and returns without
 * waiting; ReadKey uses the ring alone and waits for a key.
 */
#include "editor/toolkit/events.h"

#include "editor/toolkit/screen.h"

namespace kavelo {

namespace {

// Ring positions run from 1 to Capacity, so the wrap goes to 1 and array accesses subtract 1.
uint16_t nextIndex(uint16_t i) { return i >= EventRing::Capacity ? 1 : uint16_t(i + 1); }

pc::FarPtr saved(Toolkit& tk, uint8_t vector) {
  for (size_t i = 0; i < kToolkitVectors.size(); ++i)
    if (kToolkitVectors[i] == vector) return tk.SavedVectors[i];
  return {};
}

void chain(Toolkit& tk, uint8_t vector, pc::Regs& r) {
  pc::FarPtr previous = saved(tk, vector);
  // Without a saved vector there is nothing to call, and the interrupt ends here.
  if (!previous.isNull()) tk.m.callInterrupt(previous, r);
}

}  // namespace

bool TakeEvent(EventRing& q, InputEvent& e) {
  // Head equals Tail both when the ring is empty and when it is full, so Count decides.
  if (q.Count == 0) return false;
  e = q.Events[q.Head - 1];
  q.Head = nextIndex(q.Head);
  --q.Count;
  return true;
}

bool StoreEvent(EventRing& q, const InputEvent& e) {
  if (q.Count >= EventRing::Capacity) return false;
  q.Events[q.Tail - 1] = e;
  q.Tail = nextIndex(q.Tail);
  ++q.Count;
  return true;
}

uint16_t KeyCode(uint16_t biosKey, bool enhanced) {
  uint8_t ch = uint8_t(biosKey), scan = uint8_t(biosKey >> 8);
  // Enhanced keyboards mark the separate cursor keys with E0h: 48E0h becomes 4800h, the same code
  // as the keypad key. With scan code 0, E0h is a typed character and is kept.
  if (ch == 0 || (enhanced && ch == 0xE0 && scan != 0)) return uint16_t(scan << 8);
  return ch;
}

void ClearEvent(InputEvent& e) {
  e.Kind = EvNothing;
  e.Detail = 1;
}

void ClearEvents(Toolkit& tk) {
  tk.EventQueue.Head = 1;
  tk.EventQueue.Tail = 1;
  tk.EventQueue.Count = 0;
}

bool EventPending(Toolkit& tk) { return tk.EventQueue.Count > 0; }

void GetEvent(Toolkit& tk, InputEvent& e) {
  ClearEvent(e);
  auto system = [&](uint16_t detail, uint16_t code) {
    e.Kind = EvSystem;
    e.Detail = detail;
    e.Code = code;
  };
  if (tk.BreakCount != 0) {
    // Break and Print Screen presses are reported together with their count in Code, whereas
    // SysReq events are given out one per call.
    system(5, tk.BreakCount);
    tk.BreakCount = 0;
  } else if (tk.SysReqPressedCount != 0) {
    system(2, 1);
    --tk.SysReqPressedCount;
  } else if (tk.SysReqReleasedCount != 0) {
    system(3, 1);
    --tk.SysReqReleasedCount;
  } else if (tk.PrintScreenCount != 0) {
    system(4, tk.PrintScreenCount);
    tk.PrintScreenCount = 0;
  } else if (!TakeEvent(tk.EventQueue, e)) {
    // With nothing to report, e stays EvNothing and the idle hook gets its turn with the full
    // screen as window. Window, cursor and colour are put back afterwards, so the hook may change
    // them freely.
    CellPos winMin = tk.WindowMin, winMax = tk.WindowMax, cursor = tk.CursorPos;
    uint16_t shape = GetCursorShape(tk);
    uint8_t attr = tk.TextAttr;
    tk.WindowMin = {0, 0};
    tk.WindowMax = tk.ScreenMax;
    if (tk.IdleHook) {
      // Calling a copy lets the hook replace or clear tk.IdleHook while it runs.
      auto hook = tk.IdleHook;
      hook();
    }
    tk.WindowMin = winMin;
    tk.WindowMax = winMax;
    tk.CursorPos = cursor;
    SetCursorShape(tk, shape);
    tk.TextAttr = attr;
    SyncCursor(tk);
  }
}

char ReadKey(Toolkit& tk) {
  if (tk.ScanPending) {
    tk.ScanPending = false;
    return char(tk.PendingScan);
  }
  InputEvent e;
  while (!TakeEvent(tk.EventQueue, e)) tk.m.idle();
  // A key without a character takes two calls: code 3B00h returns 0 first and 3Bh on the next
  // call.
  if ((e.Code & 0xFF) == 0) {
    tk.ScanPending = true;
    tk.PendingScan = uint8_t(e.Code >> 8);
    return '\0';
  }
  return char(e.Code & 0xFF);
}

void KeyboardHandler(Toolkit& tk, pc::Regs& r) {
  // The previous handler runs first, since it is what puts the key into the BIOS buffer.
  chain(tk, 0x09, r);
  pc::Regs k;
  k.ah = tk.EnhancedKeyboard ? 0x11 : 0x01;
  tk.m.intr(0x16, k);
  // The check does not wait, but the read below would, so an interrupt that brought no key, such
  // as a release, must leave here.
  if (k.zf()) return;
  k = pc::Regs();
  k.ah = tk.EnhancedKeyboard ? 0x10 : 0x00;
  tk.m.intr(0x16, k);
  InputEvent e;
  e.Kind = EvKey;
  e.Detail = tk.m.mem().rw(0x417);
  e.Code = KeyCode(k.ax, tk.EnhancedKeyboard);
  e.Extra = 0;
  StoreEvent(tk.EventQueue, e);  // a full queue drops the key
}

void PrintScreenHandler(Toolkit& tk, pc::Regs& r) {
  if (tk.PrintScreenPassThrough)
    chain(tk, 0x05, r);
  else
    ++tk.PrintScreenCount;
}

void SysReqHandler(Toolkit& tk, pc::Regs& r) {
  // Interrupt 15h carries many other BIOS services, which have to reach the previous handler.
  if (r.ah == 0x85 && !tk.SysReqPassThrough) {
    if (r.al == 0)
      ++tk.SysReqPressedCount;
    else if (r.al == 1)
      ++tk.SysReqReleasedCount;
    return;
  }
  chain(tk, 0x15, r);
}

void BreakHandler(Toolkit& tk, pc::Regs& r) {
  if (tk.BreakPassThrough)
    chain(tk, 0x1B, r);
  else
    ++tk.BreakCount;
}

void CtrlCHandler(Toolkit& tk, pc::Regs& r) {
  if (tk.BreakPassThrough)
    chain(tk, 0x23, r);
  else
    ++tk.BreakCount;
}

}  // namespace kavelo

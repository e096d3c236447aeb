// Keyboard events: the EventQueue filled by the toolkit's keyboard interrupt handler, the
// system-key handlers, and the routines that take events.
#pragma once

#include <cstdint>

#include "editor/toolkit/toolkit.h"

namespace kavelo {

void GetEvent(Toolkit& tk, InputEvent& e);
bool EventPending(Toolkit& tk);
char ReadKey(Toolkit& tk);
void ClearEvents(Toolkit& tk);
void ClearEvent(InputEvent& e);

// The queue's two ends: false when the queue is empty (take) or full (store).
bool TakeEvent(EventRing& q, InputEvent& e);
bool StoreEvent(EventRing& q, const InputEvent& e);

// The key code of a BIOS key word (scan code high, character low).
uint16_t KeyCode(uint16_t biosKey, bool enhanced);

// The interrupt handlers installed by InitToolkit; each chains to the vector it replaced.
void KeyboardHandler(Toolkit& tk, pc::Regs& r);     // 09h
void PrintScreenHandler(Toolkit& tk, pc::Regs& r);  // 05h
void SysReqHandler(Toolkit& tk, pc::Regs& r);       // 15h
void BreakHandler(Toolkit& tk, pc::Regs& r);        // 1Bh and 23h
void CtrlCHandler(Toolkit& tk, pc::Regs& r);

}  // namespace kavelo

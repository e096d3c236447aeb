// The BIOS's interrupt services, as free functions over the machine; the Bios object binds
// them to entry stubs in segment F000h.
#pragma once

#include <cstdint>

#include "platform/bios/bios.h"

namespace pc::biosimpl {

inline constexpr uint16_t kRomSeg = 0xF000;
// The owner under which the BIOS's stubs are registered, so that they can be retired together.
inline constexpr uint16_t kStubOwner = 0xF000;

// Video (video.cpp).
void setVideoMode(Memory& mem, const BiosConfig& config, uint8_t mode);  // ignores modes it lacks
void videoService(Machine& m, const BiosConfig& config, Regs& r);        // INT 10h
void teletype(Memory& mem, uint8_t ch);                                  // INT 10h AH=0Eh

// Keyboard (keyboard_services.cpp).
void initKeyboardBuffer(Memory& mem);
bool pushKey(Memory& mem, uint16_t key);                               // false when the buffer is full
void keyboardInterrupt(Machine& m, KeyboardController& kbd, Regs& r);  // INT 09h
void keyboardService(Machine& m, Regs& r);                             // INT 16h

// Time (time_services.cpp).
void timerInterrupt(Machine& m, Regs& r);           // INT 08h
void clockInterrupt(Machine& m, Regs& r);           // INT 70h
void timeService(Machine& m, Cmos& cmos, Regs& r);  // INT 1Ah

}  // namespace pc::biosimpl

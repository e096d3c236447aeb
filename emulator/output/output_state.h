// The MIDI output layer's fields at the start of the emulator's data block.
#pragma once

#include <cstdint>

#include "emulator/fields.h"

namespace pellar::out {

enum OutputMode : uint16_t { OutputMpu = 0, OutputSbMidi = 1, OutputSerial = 2 };

inline constexpr Word kOutputMode{0};
inline constexpr Word kMpuPort{after(kOutputMode)};
inline constexpr Word kSbPort{after(kMpuPort)};
inline constexpr Word kSerialPort{after(kSbPort)};
inline constexpr Flag kUntrappedIo{after(kSerialPort)};  // QEMM does the trapping
inline constexpr FarPointer kQemmApi{after(kUntrappedIo)};
inline constexpr Dword kSysexDelays{after(kQemmApi)};  // /DELAYSYSEX, 0 or 1
inline constexpr Word kRa50{after(kSysexDelays)};      // /RA50, 0 or 1
// The last status byte (80h-F7h) seen; F0h while a SysEx message is collected.
inline constexpr Word kRunningStatus{after(kRa50)};
inline constexpr Word kMessageLength{after(kRunningStatus)};  // 0: collect nothing
inline constexpr Word kMessagePosition{after(kMessageLength)};
inline constexpr ByteArray kMessage{after(kMessagePosition), 8};
inline constexpr Byte kRealTime{after(kMessage)};
inline constexpr uint16_t kSysexBufferSize = 1024;
inline constexpr ByteArray kSysexBuffer{after(kRealTime), kSysexBufferSize};
inline constexpr Word kSysexBytes{after(kSysexBuffer)};
inline constexpr Word kSysexBlocksSent{after(kSysexBytes)};
// Ticks of the 4096 Hz clock to hold output back; counted down by TimerTick.
inline constexpr Word kSysexDelay{after(kSysexBlocksSent)};

// One NoteRecord per MIDI channel: the last eight notes switched on, as a ring.
inline constexpr int kNotesKept = 8;
struct NoteRecord {
  Byte count;  // 0-8
  Byte nextSlot;
  ByteArray notes;
};
inline constexpr uint16_t kNoteRecords = after(kSysexDelay);
inline constexpr uint16_t kNoteRecordSize = 10;
inline constexpr NoteRecord noteRecord(unsigned channel) {
  uint16_t base = uint16_t(kNoteRecords + (channel & 15) * kNoteRecordSize);
  return {Byte{base}, Byte{uint16_t(base + 1)}, ByteArray{uint16_t(base + 2), kNotesKept}};
}
inline constexpr ByteArray kNoteOff{uint16_t(kNoteRecords + 16 * kNoteRecordSize), 3};

inline constexpr uint16_t kOutputStateEnd = after(kNoteOff);

}  // namespace pellar::out

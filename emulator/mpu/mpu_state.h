// MpuState, the emulated MPU-401's record, and its EventTimers, in the emulator's data block
// behind the output layer's fields.
#pragma once

#include <cstdint>

#include "emulator/fields.h"
#include "emulator/output/output_state.h"

namespace pellar::mpu {

enum TrackKind : uint16_t { Overflow = 0, Mark = 1, SysMessage = 2, MidiMessage = 3, Command = 4 };

inline constexpr int kTracks = 8;
inline constexpr int kValueBytes = 8;

// One play track or the conductor.
struct TrackBuffer {
  SignedWord counter;  // MPU clocks until the buffered event is due
  ByteArray value;     // the buffered MIDI bytes; value[0] keeps the last status
  Byte sysValue;       // the byte of a mark or system message
  Byte byteCount;
  Byte messageLength;  // 2 or 3, for running status
  Word kind;           // TrackKind
};
inline constexpr uint16_t kTrackBufferSize = 15;
inline constexpr TrackBuffer trackBufferAt(uint16_t base) {
  return {SignedWord{base},          ByteArray{uint16_t(base + 2), kValueBytes},
          Byte{uint16_t(base + 10)}, Byte{uint16_t(base + 11)},
          Byte{uint16_t(base + 12)}, Word{uint16_t(base + 13)}};
}

inline constexpr Flag kHostIrqEnabled{out::kOutputStateEnd};
inline constexpr Flag kVersionFix{after(kHostIrqEnabled)};
inline constexpr Flag kMode{after(kVersionFix)};  // 1 intelligent, 0 UART
inline constexpr Word kSbPort{after(kMode)};
inline constexpr int kQueueSize = 32;
inline constexpr ByteArray kReplyQueue{after(kSbPort), kQueueSize};
inline constexpr Word kQueuePosition{after(kReplyQueue)};  // oldest byte, 0..32
inline constexpr Word kQueueUsed{after(kQueuePosition)};
inline constexpr uint16_t kTrackBuffers = after(kQueueUsed);
inline constexpr TrackBuffer track(unsigned n) {
  return trackBufferAt(uint16_t(kTrackBuffers + (n & 7) * kTrackBufferSize));
}
inline constexpr TrackBuffer kConductor = trackBufferAt(uint16_t(kTrackBuffers + kTracks * kTrackBufferSize));
inline constexpr Flag kConductorActive{uint16_t(kTrackBuffers + (kTracks + 1) * kTrackBufferSize)};
inline constexpr Flag kConductorRequest{after(kConductorActive)};  // data-port bytes belong to the conductor
inline constexpr Flag kConductorSetting{after(kConductorRequest)};
inline constexpr Flag kBlockAck{after(kConductorSetting)};  // drop the next byte queued
inline constexpr Flag kPlaying{after(kBlockAck)};
inline constexpr Flag kResetInProgress{after(kPlaying)};
inline constexpr Flag kWsd{after(kResetInProgress)};  // want-to-send-data pass-through
inline constexpr Flag kWsm{after(kWsd)};              // want-to-send-system-message pass-through
inline constexpr Flag kWsdStart{after(kWsm)};
inline constexpr Flag kInterruptPending{after(kWsdStart)};
inline constexpr Flag kSendNow{after(kInterruptPending)};
inline constexpr Flag kEoiScheduled{after(kSendNow)};
// Position in the host's data reply: 0 timing byte, 1 first byte, 2 second byte, -1 ignore.
inline constexpr SignedWord kDataState{after(kEoiScheduled)};
inline constexpr Word kParameterCommand{after(kDataState)};
inline constexpr Word kDeferredCommand{after(kParameterCommand)};  // command + 1, 0 = none
inline constexpr Byte kTrackMask{after(kDeferredCommand)};
inline constexpr Byte kPlayCounterMask{after(kTrackMask)};
inline constexpr Byte kActiveTrackMask{after(kPlayCounterMask)};
// Requests to the host: bits 0-7 track data, 9 conductor, 12 all end, 13 clock to host.
inline constexpr Word kRequestMask{after(kActiveTrackMask)};
inline constexpr Byte kChannel{after(kRequestMask)};
inline constexpr Byte kPreviousChannel{after(kChannel)};
inline constexpr Byte kTimebase{after(kPreviousChannel)};  // ticks per quarter note / 4
inline constexpr Byte kTempo{after(kTimebase)};
inline constexpr Byte kClockToHostRate{after(kTempo)};
inline constexpr Byte kClockToHostCounter{after(kClockToHostRate)};
inline constexpr Flag kClockToHost{after(kClockToHostCounter)};
inline constexpr Word kPassThroughLength{after(kClockToHost)};
inline constexpr Word kPassThroughCount{after(kPassThroughLength)};
inline constexpr Word kPosition{after(kPassThroughCount)};
// The part of a tick that the last clock fell short of its exact period, in units of
// 1 / clock product: the timebase x tempo it was reckoned with.
inline constexpr Word kClockRemainder{after(kPosition)};
inline constexpr Word kClockProduct{after(kClockRemainder)};

// A host that polls answers a request while the clock runs on. These keep its tracks in step:
// - tracks (bits 0-7) and the conductor (bit 9) whose counter counts from the clock their
//   event was due, not from when the host answered: set as each first asks for data after
//   B8h. The clocks that passed since a request count against the timing byte that answers
//   it, and an event that goes out late shortens the wait for the next by as much;
// - the track (0-7) or conductor (9) whose data reply came last, and whether more of it is to
//   come: its event waits until the reply is whole, and a timing byte of 0 is for it.
inline constexpr Word kDueCounted{after(kClockProduct)};
inline constexpr Byte kReplyOwner{after(kDueCounted)};
inline constexpr Flag kReplyOpen{after(kReplyOwner)};

// EventTimers: countdowns in ticks of the 4096 Hz clock, 0 = disarmed.
enum Event : unsigned { ClockEventTimer = 0, ResetDoneTimer = 1, EoiHandlerTimer = 2 };
inline constexpr WordArray kEventTimers{after(kReplyOpen), 3};

inline constexpr uint16_t kMpuStateEnd = after(kEventTimers);

// Request bits.
inline constexpr unsigned kConductorBit = 9;
inline constexpr uint16_t kConductorRequestBit = 1u << kConductorBit;
inline constexpr uint16_t kAllEndBit = 1u << 12;
inline constexpr uint16_t kClockToHostBit = 1u << 13;

// Reply bytes.
inline constexpr uint8_t kAck = 0xFE;
inline constexpr uint8_t kAllEnd = 0xFC;
inline constexpr uint8_t kClockToHostMessage = 0xFD;
inline constexpr uint8_t kConductorRequestMessage = 0xF9;
inline constexpr uint8_t kTrackDataRequest = 0xF0;
inline constexpr uint8_t kVersion = 0x15;
inline constexpr uint8_t kRevision = 0x01;

}  // namespace pellar::mpu

// WriteCommand: the MPU-401's commands and their acknowledgements. The mode does not filter
// them: UART mode acts on every command too.
#include <algorithm>
#include <iterator>

#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {

// Turns each command byte into changes of the shared data block, MIDI bytes for the output layer
// and replies queued for the host. WriteCommand decodes the byte; commands that expect data only
// set a flag or kParameterCommand, which WriteData consults when the next data byte arrives. While
// a reset counts down, a command may be held back, and ResetDone later passes it through
// WriteCommand again.
constexpr uint8_t kCmdUart = 0x3F, kCmdReset = 0xFF;
// In ticks of the 4096 Hz clock: 108 / 4096 s, about 26 ms.
constexpr uint16_t kResetTicks = 108;
constexpr uint8_t kMidiStop = 0xFC, kMidiStart = 0xFA, kMidiContinue = 0xFB;

// Commands 00h-2Fh: bits 0-1 send a MIDI real-time message, bits 2-3 stop or start play.
void playCommand(const SegmentView& d, uint8_t command) {
  constexpr uint8_t kRealTime[4] = {0, kMidiStop, kMidiStart, kMidiContinue};
  if (command & 3) out::RawOutByte(d, kRealTime[command & 3]);
  // The two bit pairs act independently: 0Ah (binary 1010) sends FAh and starts play, 08h starts
  // play without a MIDI message.
  switch ((command >> 2) & 3) {
    case 1:  // stop
      CancelEvent(d, ClockEventTimer);
      d.set(kPlaying, false);
      AllNotesOff(d);
      break;
    case 2: {  // start
      d.set(kPlaying, true);
      CancelEvent(d, ClockEventTimer);
      StartClock(d);
      // A period of 0 leaves the clock event cancelled; ScheduleEvent would take 0 as the next
      // tick.
      if (uint16_t period = NextClockPeriod(d)) ScheduleEvent(d, ClockEventTimer, period);
      ClearQueue(d);
      break;
    }
    default: break;
  }
}

// B8h/B9h: clear the play counters.
void clearPlayCounters(const SegmentView& d) {
  AllNotesOff(d);
  for (unsigned n = 0; n < kTracks; ++n) {
    d.set(track(n).counter, 0);
    d.set(track(n).kind, Overflow);
  }
  d.set(kConductor.counter, 0);
  d.set(kConductor.kind, Overflow);
  // The setting of 8Eh/8Fh and the track mask given after ECh are copied to their active
  // counterparts here.
  const bool conductor = d.get(kConductorSetting);
  d.set(kConductorActive, conductor);
  if (!conductor) d.set(kConductorRequest, false);
  d.set(kActiveTrackMask, d.get(kTrackMask));
  d.set(kRequestMask, 0);
  d.set(kDueCounted, 0);
  d.set(kReplyOpen, false);
  d.set(kInterruptPending, true);
}

// The commands whose parameter is the next data-port byte.
bool isParameterCommand(uint8_t command) {
  constexpr uint8_t kCommands[] = {0xE0, 0xE1, 0xE2, 0xE4, 0xE6, 0xE7, 0xEC, 0xED, 0xEE, 0xEF};
  return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

}  // namespace

void AllNotesOff(const SegmentView& d) {
  for (uint8_t channel = 0; channel < 16; ++channel) {
    out::RawOutByte(d, uint8_t(0xB0 + channel));
    out::RawOutByte(d, 0x7B);
    out::RawOutByte(d, 0x00);
  }
}

void WriteCommand(const SegmentView& d, uint8_t command) {
  if (d.get(kResetInProgress)) {
    // One command waits for the reset's end, the last one wins; 3Fh and FFh end it at once.
    if (d.get(kDeferredCommand) != 0 || (command != kCmdUart && command != kCmdReset)) {
      // Stored plus one so that 0 means none waiting: 00h is kept as 1, FFh as 100h. Once a
      // command waits, 3Fh and FFh replace it too and the reset runs on.
      d.set(kDeferredCommand, uint16_t(command + 1));
      return;
    }
    CancelEvent(d, ResetDoneTimer);
    d.set(kResetInProgress, false);
  }

  if (command <= 0x2F) {
    playCommand(d, command);
  } else if (command == kCmdUart) {
    d.set(kMode, false);
  } else if (command == 0x8E || command == 0x8F) {
    d.set(kConductorSetting, command == 0x8F);
  } else if (command == 0x94 || command == 0x95) {
    d.set(kClockToHost, command == 0x95);
  } else if (command >= 0xA0 && command <= 0xA7) {
    const unsigned n = command & 7;
    // The counter's low byte goes out before the acknowledgement; a track whose mask bit is clear
    // gets the acknowledgement alone.
    if (d.get(kPlayCounterMask) & (1u << n)) QueueByte(d, uint8_t(d.get(track(n).counter)));
  } else if (command == 0xAB || command == 0xAD || command == 0xAF) {
    QueueByte(d, kAck);
    QueueByte(d, command == 0xAB ? 0x00 : command == 0xAD ? kRevision : d.get(kTempo));
    return;
  } else if (command == 0xAC) {
    if (d.get(kVersionFix)) {
      QueueByte(d, kVersion);  // the acknowledgement follows, as some programs expect
    } else {
      QueueByte(d, kAck);
      QueueByte(d, kVersion);
      return;
    }
  } else if (command == 0xB8 || command == 0xB9) {
    clearPlayCounters(d);
  } else if (command >= 0xC2 && command <= 0xC8) {
    d.set(kTimebase, uint8_t(12 + 6 * (command - 0xC2)));
  } else if (command >= 0xD0 && command <= 0xD7) {
    // wantToSendData puts this channel back when the message is complete or abandoned.
    d.set(kPreviousChannel, d.get(kChannel));
    d.set(kChannel, command & 7);
    d.set(kWsm, false);
    d.set(kWsd, true);
    d.set(kWsdStart, true);
  } else if (command == 0xDF) {
    // WriteData tests kWsd before kWsm, so it has to be off for the system message to get through.
    d.set(kWsd, false);
    d.set(kWsm, true);
    d.set(kWsdStart, true);
  } else if (isParameterCommand(command)) {
    d.set(kParameterCommand, command);
  } else if (command == kCmdReset) {
    ScheduleEvent(d, ResetDoneTimer, kResetTicks);
    d.set(kResetInProgress, true);
    // Empties the queue, so the acknowledgement must be queued afterwards; the reset timer and
    // kResetInProgress are left alone.
    ResetEmulator(d);
  }
  QueueByte(d, kAck);
}

}  // namespace pellar::mpu

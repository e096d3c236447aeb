// A host device that MIDI messages go to as the PC plays them: a MIDI port of the ALSA
// sequencer or of JACK, or a synthesizer playing on the host's audio. It takes whole
// messages, each with the host time at which it is to sound.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/machine/clock.h"
#include "platform/midi/midi_parser.h"

namespace pc {

// The host's monotonic clock (steady_clock, CLOCK_MONOTONIC), in nanoseconds: the time of
// the live devices' deadlines.
Nanos hostNow();

class LiveMidiDevice {
 public:
  virtual ~LiveMidiDevice() = default;
  // What the device is, for the user: "JACK port pellar:midi_out to fluidsynth:midi_00".
  virtual std::string description() const = 0;
  // How long before its deadline the device wants a message, when it times the messages
  // itself (JACK, cycle by cycle); 0 when a message is to be sent at its time.
  virtual Nanos lead() const { return 0; }
  // Sends a whole message (a System Exclusive message from F0h to F7h), or hands it on to be
  // sent at `deadline`, host time. False when the device takes nothing now (its buffer is
  // full): the message is offered again a moment later. A message the device can never take
  // is dropped and counted (dropped()), with true.
  virtual bool send(MidiKind kind, std::span<const uint8_t> message, Nanos deadline) = 0;
  // After the last message: waits, a bounded time, for what was handed on to leave the host
  // (and for the notes to die away).
  virtual void drain() {}
  virtual uint64_t dropped() const { return 0; }
};

}  // namespace pc

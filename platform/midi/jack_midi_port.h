// A JACK MIDI output port of the PC's own, connected to another client's MIDI input (or left
// for others to connect to). Messages are handed to JACK's process thread through a lock-free
// ring a period ahead of their time and written into the cycle that holds their deadline, at
// their frame, so they leave with the timing of the simulated clock, late by no more than
// the lateness of the sending thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/jack_library.h"
#include "platform/midi/live_device.h"

namespace pc {

class JackMidiPort : public LiveMidiDevice {
 public:
  // A client named `clientName` with the port "midi_out", connected to `destination` (a MIDI
  // input port's full name) unless that is "". Why it could not be.
  static Result<std::unique_ptr<JackMidiPort>, std::string> open(const std::string& clientName,
                                                                 const std::string& destination);
  ~JackMidiPort() override;

  std::string description() const override;
  Nanos lead() const override;
  bool send(MidiKind kind, std::span<const uint8_t> message, Nanos deadline) override;
  void drain() override;
  uint64_t dropped() const override { return dropped_; }

  // The port's full name ("pellar:midi_out").
  const std::string& portName() const { return portName_; }

 private:
  struct Header {
    int64_t time;  // JACK's microseconds
    uint32_t size;
  };

  JackMidiPort() = default;
  static int process(jack_nframes_t frames, void* self);
  static void shutdown(void* self);
  void close();

  JackLibrary jack_;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::string portName_, destination_;
  int64_t hostMinusJack_ = 0;     // host microseconds less JACK's, should the clocks differ
  std::vector<uint8_t> scratch_;  // the process thread's copy of a message
  std::atomic<bool> gone_{false};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace pc

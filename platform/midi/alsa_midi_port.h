// An ALSA sequencer port of the PC's own, connected to another client's port (or left for
// others to subscribe to). Each message goes out directly at its time, without a queue of
// the sequencer's.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/alsa_library.h"
#include "platform/midi/live_device.h"

namespace pc {

struct AlsaPortAddress {
  int client = 0, port = 0;
};

// A port that takes MIDI: its address, and its client's and its own names.
struct AlsaPortInfo {
  AlsaPortAddress address;
  std::string client, name;
};

// The ports of the sequencer that take MIDI from others (not the PC's own, not the system's).
Result<std::vector<AlsaPortInfo>, std::string> listAlsaPorts(const std::string& clientName);

class AlsaMidiPort : public LiveMidiDevice {
 public:
  // A client named `clientName` with the port "MIDI out", connected to `destination` unless
  // that is empty. Why it could not be.
  static Result<std::unique_ptr<AlsaMidiPort>, std::string> open(const std::string& clientName,
                                                                 const AlsaPortInfo* destination);
  ~AlsaMidiPort() override;

  std::string description() const override;
  bool send(MidiKind kind, std::span<const uint8_t> message, Nanos deadline) override;
  uint64_t dropped() const override { return dropped_; }

  // The port's address as ALSA writes it, "129:0".
  std::string address() const;

 private:
  AlsaMidiPort() = default;

  AlsaLibrary alsa_;
  snd_seq_t* seq_ = nullptr;
  snd_midi_event_t* encoder_ = nullptr;
  int port_ = -1;
  std::string destination_;
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace pc

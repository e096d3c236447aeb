// A small MPU-401 in intelligent mode, as far as a player drives it: commands and their
// acknowledgements, the version queries, timebase, tempo, track mask, conductor, play start
// and stop, data requests to the host (F0h+n, F9h) with the host's timing bytes and messages,
// "want to send system message", the all-end message, and an interrupt on `irq` whenever its
// reply queue stops being empty. It plays at exact MPU clocks and records what it played.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::test {

class FakeMpu : public PortDevice, public TimedDevice {
 public:
  FakeMpu(Machine& m, uint16_t port, int irq);
  ~FakeMpu() override;

  struct Played {
    uint32_t clock;
    std::vector<uint8_t> bytes;
  };
  struct Tempo {
    uint32_t clock;
    uint8_t bpm;
  };
  std::vector<uint8_t> commands;
  std::vector<Played> played;
  std::vector<Tempo> tempos;
  std::vector<uint8_t> strays;  // data bytes that answered nothing
  uint8_t timebase = 120, tempo = 100, trackMask = 0;
  bool conductorOn = false, allEndSent = false;
  bool versionFix = false;  // answer ACh with 15h before the acknowledgement

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  Nanos nextEvent() const override { return playing_ ? nextClock_ : kNever; }
  void advance(Nanos now) override;

 private:
  static constexpr int kConductor = 8;
  struct Track {
    bool active = false, ended = false;
    int countdown = -1;  // clocks until the event fires; -1: none waiting
    std::vector<uint8_t> event;
    uint8_t running = 0;
  };
  void queue(uint8_t b);
  void command(uint8_t c);
  void reply(uint8_t b);
  void finishReply(int countdown);
  void fire(int n);
  void want(int n);
  void issueRequest();
  Nanos period() const { return Nanos(60) * kSecond / (Nanos(tempo) * timebase); }

  Machine& m_;
  uint16_t port_;
  int irq_;
  std::deque<uint8_t> queue_;
  uint8_t parameterCommand_ = 0;
  bool wsm_ = false;
  std::vector<uint8_t> wsmBytes_;
  bool playing_ = false;
  uint32_t clock_ = 0;
  Nanos nextClock_ = kNever;
  std::array<Track, 9> tracks_{};
  std::deque<int> wants_;
  int requested_ = -1;  // the request queued or being answered
  int replyFor_ = -1, replyState_ = 0;
  uint8_t timing_ = 0;
  std::vector<uint8_t> message_;
};

}  // namespace pc::test

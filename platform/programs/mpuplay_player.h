// MPUPLAY's driver of the MPU-401: port handshakes, the two ways of playing, and the
// interrupt handlers it installs for their duration (the timer for UART mode, the MPU's
// interrupt line for intelligent mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/programs/dosrt/dosrt.h"
#include "platform/programs/mpuplay_song.h"

namespace pc::mpuplay {

enum ExitCode { kExitPlayed = 0, kExitUsage = 1, kExitNoFile = 2, kExitNotMidi = 3, kExitNoMpu = 4 };

// The timer's rate while playing in UART mode: 1193182 / 597, about 2 kHz.
inline constexpr uint16_t kTimerReload = 597;
// Polls of the status port before a handshake counts as failed.
inline constexpr int kPolls = 65535;
// BIOS timer ticks (about 4 s) without a byte from the MPU in intelligent mode.
inline constexpr uint32_t kSilenceTicks = 73;

class Player {
 public:
  // `psp` is MPUPLAY's; its entry stubs go into its block from kStubOffset on, past the DOS
  // runtime's areas.
  static constexpr uint16_t kStubOffset = 0x0600;
  static_assert(dosrt::Scratch{}.paragraphs() * 16 <= kStubOffset);
  Player(Machine& m, uint16_t psp, uint16_t port, int irq);
  ~Player();  // puts back what it changed
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Each returns an exit code; `report` gets the line to print when it starts to play.
  int playUart(const std::vector<TimedBytes>& timeline, std::string& report);
  int playIntelligent(const MpuSong& song, std::string& report);

  bool stoppedByKey() const { return stopped_; }
  // Why playing failed (when the exit code is not kExitPlayed).
  const std::string& error() const { return error_; }
  bool usedInterrupts() const { return interruptsSeen_; }

 private:
  // Port handshakes.
  uint8_t status() { return m_.in(uint16_t(port_ + 1)); }
  bool writeData(uint8_t b);
  bool writeCommand(uint8_t c);
  // Reads and handles what the MPU has for us until `done` holds; false after kPolls polls.
  template <class Done>
  bool pollUntil(Done&& done);
  bool reset();             // FFh; true when it was acknowledged
  bool command(uint8_t c);  // and its acknowledgement
  int query(uint8_t c);     // the byte it answers, -1 for none
  bool escapePressed();

  // Intelligent mode.
  void handle(uint8_t b);
  void answerTrack(int n);
  void answerConductor();
  void sendSysex(const std::vector<uint8_t>& bytes);
  uint32_t biosTicks() const;

  void installTimer();
  void removeTimer();
  void installIrq();
  void removeIrq();

  Machine& m_;
  dosrt::Runtime dos_;  // its own: it puts the vectors back however the program ends
  uint16_t psp_, port_;
  int irq_;
  bool stopped_ = false, failed_ = false;
  std::string error_;

  // UART mode: the timer.
  FarPtr oldTimer_;
  bool timerHooked_ = false;
  uint64_t elapsed_ = 0;  // timer input clocks since play began
  uint32_t toBios_ = 0;   // clocks not yet passed on to the BIOS's tick

  // Intelligent mode.
  FarPtr oldIrqVector_;
  bool irqHooked_ = false, irqWasMasked_ = true;
  bool interruptsSeen_ = false, allEnd_ = false;
  uint32_t acks_ = 0, data_ = 0;
  uint8_t lastData_ = 0;
  uint32_t lastByteTick_ = 0;
  const MpuSong* song_ = nullptr;
  struct Cursor {
    size_t next = 0;
    uint32_t clock = 0;  // of the last event sent
    bool ended = false;
    int sysexDue = -1;  // an event whose time has come with the mark that stood for it
  };
  std::vector<Cursor> cursors_;
  Cursor conductor_;
};

}  // namespace pc::mpuplay

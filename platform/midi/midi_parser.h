// Turns a MIDI byte stream, as it goes down the cable, into whole messages: channel messages
// with their status byte (running status resolved), system common messages, real-time bytes
// on their own (also from the middle of another message), and System Exclusive messages from
// F0h to F7h. A status byte other than a real-time one ends an open System Exclusive message,
// which is then reported without its F7h as unterminated. Data bytes with no status to belong
// to are reported one by one as stray.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

enum class MidiKind : uint8_t {
  Channel,   // 80h-EFh with its data bytes
  Common,    // F1h-F7h and the undefined F4h, F5h (F7h alone: an end with no start)
  RealTime,  // F8h-FFh
  SysEx,     // F0h ... F7h
  UnterminatedSysEx,
  Stray,  // a data byte with no status
};

class MidiParser {
 public:
  MidiParser() { sysex_.reserve(1024); }

  // Calls emit(MidiKind, std::span<const uint8_t>) for each message that `b` completes (an
  // unterminated System Exclusive message and the status byte that ended it may both come).
  template <class Emit>
  void feed(uint8_t b, Emit&& emit) {
    if (b >= 0xF8) {
      emit(MidiKind::RealTime, std::span<const uint8_t>(&b, 1));
      return;
    }
    if (inSysex_) {
      if (b < 0x80) {
        sysex_.push_back(b);
        return;
      }
      inSysex_ = false;
      if (b == 0xF7) {
        sysex_.push_back(b);
        emit(MidiKind::SysEx, std::span<const uint8_t>(sysex_));
        return;
      }
      emit(MidiKind::UnterminatedSysEx, std::span<const uint8_t>(sysex_));
    }
    if (b >= 0x80) {
      startMessage(b);
      if (b == 0xF0) return;
      if (need_ == 0) {
        emit(MidiKind::Common, std::span<const uint8_t>(message_, 1));
        running_ = 0;
      }
      return;
    }
    if (running_ == 0) {
      emit(MidiKind::Stray, std::span<const uint8_t>(&b, 1));
      return;
    }
    message_[have_++] = b;
    if (have_ < need_ + 1) return;
    emit(running_ < 0xF0 ? MidiKind::Channel : MidiKind::Common, std::span<const uint8_t>(message_, have_));
    // Running status applies to channel messages only.
    if (running_ >= 0xF0) running_ = 0;
    have_ = 1;
  }

 private:
  // Data bytes that follow a status byte.
  static int dataBytes(uint8_t status);
  void startMessage(uint8_t status);

  std::vector<uint8_t> sysex_;
  bool inSysex_ = false;
  uint8_t running_ = 0;  // the status data bytes belong to, 0 for none
  uint8_t message_[3] = {};
  int have_ = 0, need_ = 0;
};

}  // namespace pc

/*
 * Answers port accesses from a small read buffer and a few time stamps, without scheduling events.
 * Both in() and out() call settle() first, so a reset answer that has come due is in the buffer
 * before the access is handled. A written byte goes to command() unless the command before it
 * claimed it as MIDI data.
 */
#include "platform/hw/sound_blaster.h"

namespace pc {

namespace {
constexpr uint16_t kReset = 0x06, kReadData = 0x0A, kWrite = 0x0C, kReadStatus = 0x0E;
constexpr uint8_t kReady = 0xAA;
constexpr uint8_t kCmdMidiOut = 0x38, kCmdVersion = 0xE1, kCmdRaiseIrq = 0xF2;
}  // namespace

SoundBlaster::SoundBlaster(Machine& m, MidiSink& midi, SoundBlasterConfig config)
    : m_(m), midi_(midi), config_(config) {
  m_.ports().attach(uint16_t(config_.port + kReset), uint16_t(config_.port + kReadStatus + 1), this);
}

SoundBlaster::~SoundBlaster() { m_.ports().detach(this); }

void SoundBlaster::settle(Nanos now) {
  if (answerAt_ >= 0 && now >= answerAt_) {
    answerAt_ = -1;
    push(kReady);
  }
}

// A full buffer drops the new byte: with seven bytes waiting, a version command stores the major
// number and loses the minor one.
void SoundBlaster::push(uint8_t b) {
  if (readCount_ == readBuffer_.size()) return;
  readBuffer_[(readHead_ + readCount_) % readBuffer_.size()] = b;
  ++readCount_;
}

uint8_t SoundBlaster::in(uint16_t port) {
  Nanos now = m_.clock().now();
  settle(now);
  switch (port - config_.port) {
    case kReadData:
      if (readCount_) {
        lastRead_ = readBuffer_[readHead_];
        readHead_ = uint8_t((readHead_ + 1) % readBuffer_.size());
        --readCount_;
      }
      return lastRead_;
    case kWrite: {
      bool busy = inReset_ || now < busyUntil_ || midiOut_.pending(now) > 0;
      return busy ? 0xFF : 0x7F;
    }
    case kReadStatus: irqUp_ = false; return readCount_ ? 0xFF : 0x7F;
    default: return 0xFF;
  }
}

void SoundBlaster::out(uint16_t port, uint8_t value) {
  Nanos now = m_.clock().now();
  settle(now);
  switch (port - config_.port) {
    case kReset:
      // The answer is armed by a 1 followed by a 0. Another 1 before the answer arrives cancels
      // it, and a 0 with no reset under way does nothing.
      if (value & 1) {
        inReset_ = true;
        readCount_ = 0;
        answerAt_ = -1;
        midiByteNext_ = false;
      } else if (inReset_) {
        inReset_ = false;
        answerAt_ = now + kResetDelay;
      }
      return;
    case kWrite:
      if (inReset_) return;
      busyUntil_ = now + kCommandTime;
      if (midiByteNext_) {
        midiByteNext_ = false;
        // With a capacity of 1, a byte written while the previous one is still on the cable is
        // lost, yet it uses up the MIDI command all the same.
        if (midiOut_.accept(now, 1)) midi_.midiByte(now, value);
        return;
      }
      command(value);
      return;
    default: return;
  }
}

void SoundBlaster::command(uint8_t c) {
  switch (c) {
    case kCmdMidiOut: midiByteNext_ = true; return;
    case kCmdVersion:
      push(config_.dspMajor);
      push(config_.dspMinor);
      return;
    case kCmdRaiseIrq:
      if (!irqUp_) {
        irqUp_ = true;
        m_.pic().raiseIrq(config_.irq == 2 ? 9 : config_.irq);  // the AT wires IRQ 2 to 9
      }
      return;
    default: return;
  }
}

}  // namespace pc

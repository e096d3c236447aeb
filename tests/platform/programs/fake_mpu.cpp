/*
 * Answers a host program through two I/O ports and plays the events it sends at the clocks of the
 * emulated machine. Commands leave their replies in one byte queue; once play starts, the same
 * queue carries a request for each track that needs an event. Reading a request opens the reply
 * for that track, the host's data bytes fill it, and its countdown runs in advance() until the
 * event fires and the track asks again. One request is open at a time; the others wait in wants_.
 */
#include "tests/platform/programs/fake_mpu.h"

namespace pc::test {

namespace {
int channelLength(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3; }
}  // namespace

FakeMpu::FakeMpu(Machine& m, uint16_t port, int irq) : m_(m), port_(port), irq_(irq) {
  m_.ports().attach(port_, uint16_t(port_ + 1), this);
  m_.addTimedDevice(this);
}

FakeMpu::~FakeMpu() {
  m_.removeTimedDevice(this);
  m_.ports().detach(this);
}

void FakeMpu::queue(uint8_t b) {
  // Checked before the push: bytes added to a queue that is not empty raise no interrupt, so the
  // host must read until the status port shows it empty.
  if (queue_.empty() && irq_) m_.pic().raiseIrq(irq_);
  queue_.push_back(b);
}

uint8_t FakeMpu::in(uint16_t port) {
  // Bit 7 clear means a byte is waiting; bit 6 is clear in both values, so the host may write at
  // any time.
  if (port == port_ + 1) return queue_.empty() ? 0xBF : 0x3F;
  if (queue_.empty()) return 0xFE;
  uint8_t b = queue_.front();
  queue_.pop_front();
  if ((b >= 0xF0 && b <= 0xF7) || b == 0xF9) {
    replyFor_ = requested_;
    replyState_ = 0;
  }
  return b;
}

void FakeMpu::out(uint16_t port, uint8_t value) {
  if (port == port_ + 1) return command(value);
  if (wsm_) {
    wsmBytes_.push_back(value);
    if (value == 0xF7) {
      wsm_ = false;
      played.push_back({clock_, wsmBytes_});
    }
  } else if (parameterCommand_) {
    if (parameterCommand_ == 0xE0) tempo = value;
    if (parameterCommand_ == 0xEC) trackMask = value;
    parameterCommand_ = 0;
  } else if (replyFor_ >= 0) {
    reply(value);
  } else {
    strays.push_back(value);
  }
}

void FakeMpu::command(uint8_t c) {
  commands.push_back(c);
  switch (c) {
    case 0xFF:
      queue_.clear();
      playing_ = false;
      tracks_ = {};
      wants_.clear();
      requested_ = replyFor_ = -1;
      tempo = 100;
      timebase = 120;
      break;
    case 0xAC:
      if (versionFix) {
        queue(0x15);
        queue(0xFE);
        return;
      }
      queue(0xFE);
      queue(0x15);
      return;
    case 0xAD:
      queue(0xFE);
      queue(0x01);
      return;
    case 0xE0:
    case 0xEC: parameterCommand_ = c; break;
    case 0x8E: conductorOn = false; break;
    case 0x8F: conductorOn = true; break;
    case 0xDF:
      wsm_ = true;
      wsmBytes_.clear();
      break;
    case 0x08:
      // Set before want(), as issueRequest() does nothing while not playing. FEh is queued ahead
      // of the first request so that the host reads the acknowledgement first.
      playing_ = true;
      clock_ = 0;
      nextClock_ = m_.clock().now() + period();
      queue(0xFE);
      for (int n = 0; n < 8; ++n)
        if (trackMask & (1 << n)) {
          tracks_[size_t(n)].active = true;
          want(n);
        }
      if (conductorOn) {
        tracks_[kConductor].active = true;
        want(kConductor);
      }
      return;
    case 0x04: playing_ = false; break;
    default:
      // C2h gives 48, C4h 96 and C8h 192 clocks a quarter note.
      if (c >= 0xC2 && c <= 0xC8) timebase = uint8_t(48 + (c - 0xC2) * 24);
  }
  queue(0xFE);
}

void FakeMpu::reply(uint8_t b) {
  Track& t = tracks_[size_t(replyFor_)];
  if (replyState_ == 0) {
    if (b >= 0xF0) return finishReply(240);  // timing overflow: ask again 240 clocks on
    timing_ = b;
    replyState_ = 1;
    message_.clear();
    return;
  }
  // With 90h as the track's running status, 3Ch becomes 90 3C, and the message is complete when
  // 64h follows.
  if (message_.empty() && b < 0x80) message_.push_back(t.running);  // running status
  message_.push_back(b);
  uint8_t status = message_[0];
  int need = status >= 0xF0 || (replyFor_ == kConductor && status != 0xE0) ? 1
             : replyFor_ == kConductor                                     ? 2
                                                                           : channelLength(status);
  if (int(message_.size()) < need) return;
  if (status < 0xF0 && replyFor_ != kConductor) t.running = status;
  t.event = message_;
  finishReply(timing_);
}

void FakeMpu::finishReply(int countdown) {
  Track& t = tracks_[size_t(replyFor_)];
  int n = replyFor_;
  // reply() keeps timing bytes below F0h = 240, so 240 stands for an overflow alone; the empty
  // event plays nothing and fire() just asks again.
  if (countdown == 240) t.event.clear();
  t.countdown = countdown;
  // Cleared before fire(), because issueRequest() holds new requests back while requested_ is set.
  replyFor_ = requested_ = -1;
  if (countdown == 0) fire(n);
  issueRequest();
}

void FakeMpu::fire(int n) {
  Track& t = tracks_[size_t(n)];
  t.countdown = -1;
  std::vector<uint8_t> e = std::move(t.event);
  t.event.clear();
  if (n == kConductor) {
    if (!e.empty() && e[0] == 0xE0) {
      tempo = e[1];
      tempos.push_back({clock_, tempo});
    }
    if (!e.empty() && e[0] == 0xFC) t.ended = true;
  } else if (!e.empty() && e[0] == 0xFC) {
    t.ended = true;
  } else if (!e.empty() && e[0] < 0xF0) {
    played.push_back({clock_, e});
  }
  if (!t.ended) {
    want(n);
    return;
  }
  // The conductor is left out and inactive tracks count as ended, so FCh waits for the active play
  // tracks alone.
  bool all = true;
  for (int i = 0; i < 8; ++i) all = all && (!tracks_[size_t(i)].active || tracks_[size_t(i)].ended);
  if (all && !allEndSent) {
    allEndSent = true;
    queue(0xFC);
  }
}

void FakeMpu::want(int n) {
  wants_.push_back(n);
  issueRequest();
}

void FakeMpu::issueRequest() {
  if (requested_ >= 0 || wants_.empty() || !playing_) return;
  requested_ = wants_.front();
  wants_.pop_front();
  queue(requested_ == kConductor ? 0xF9 : uint8_t(0xF0 + requested_));
}

void FakeMpu::advance(Nanos now) {
  while (playing_ && nextClock_ <= now) {
    ++clock_;
    nextClock_ += period();
    for (int n = 0; n < 9; ++n) {
      Track& t = tracks_[size_t(n)];
      if (t.countdown > 0 && --t.countdown == 0) fire(n);
    }
  }
}

}  // namespace pc::test

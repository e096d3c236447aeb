/*
 * Plays MIDI through an MPU-401, with data at port_ and commands one port above. In UART mode the
 * program keeps time: a sped-up timer interrupt counts elapsed_, and the main loop sends each
 * message when it is due. In intelligent mode the MPU keeps time and asks for data; handle() takes
 * its bytes, from the interrupt or the polling loop, and answers from song_. Both modes begin with
 * reset() and share failed_, set when the MPU stays busy too long. The destructor undoes whatever
 * hooks are still in place.
 */
#include "platform/programs/mpuplay_player.h"

#include <cstdio>

#include "platform/bios/data_area.h"

namespace pc::mpuplay {

namespace {
// Both bits are set for "no": bit 7 clear means a byte is waiting, bit 6 clear means the MPU can
// take one.
constexpr uint8_t kStatusNoInput = 0x80, kStatusNotReady = 0x40;
constexpr uint8_t kAck = 0xFE, kAllEnd = 0xFC, kConductorRequest = 0xF9, kClockToHost = 0xFD;
// The same values mean different things by position. F8h in place of a timing byte lets 240 clocks
// pass, but after a timing byte it is an event that does nothing. FCh ends a track when sent and
// reports the end of all tracks when received.
constexpr uint8_t kOverflow = 0xF8, kNoOperation = 0xF8, kDataEnd = 0xFC;
constexpr uint8_t kCmdReset = 0xFF, kCmdUart = 0x3F, kCmdVersion = 0xAC, kCmdRevision = 0xAD;
constexpr uint8_t kCmdTempo = 0xE0, kCmdTrackMask = 0xEC, kCmdConductorOff = 0x8E, kCmdConductorOn = 0x8F;
constexpr uint8_t kCmdClearCounters = 0xB8, kCmdStartPlay = 0x08, kCmdStopPlay = 0x04, kCmdSystemMessage = 0xDF;
// EFh (239) is the longest wait one timing byte can hold. A delta of 500 is answered over three
// requests: F8h, F8h, then 20.
constexpr uint8_t kMaxTiming = 0xEF;
constexpr uint32_t kOverflowClocks = 240;
constexpr uint16_t kTimerStub = Player::kStubOffset, kIrqStub = Player::kStubOffset + 0x10;

// IRQ 0 to 7 use vectors 08h to 0Fh, IRQ 8 to 15 use 70h to 77h; IRQ 9 gives 71h.
uint8_t irqVector(int irq) { return uint8_t(irq < 8 ? 0x08 + irq : 0x70 + irq - 8); }

std::string portText(const char* before, uint16_t port, const char* after) {
  char text[120];
  std::snprintf(text, sizeof text, "%s%03Xh%s", before, port, after);
  return text;
}
}  // namespace

// On an AT the line of IRQ 2 arrives as IRQ 9, so that is the one to hook.
Player::Player(Machine& m, uint16_t psp, uint16_t port, int irq)
    : m_(m), dos_(m, psp), psp_(psp), port_(port), irq_(irq == 2 ? 9 : irq) {}

Player::~Player() {
  removeTimer();
  removeIrq();
}

bool Player::writeData(uint8_t b) {
  for (int i = 0; i < kPolls; ++i)
    if (!(status() & kStatusNotReady)) {
      m_.out(port_, b);
      return true;
    }
  failed_ = true;
  return false;
}

bool Player::writeCommand(uint8_t c) {
  for (int i = 0; i < kPolls; ++i)
    if (!(status() & kStatusNotReady)) {
      m_.out(uint16_t(port_ + 1), c);
      return true;
    }
  failed_ = true;
  return false;
}

// The interrupt handler may make `done` true as well as this loop, so it is tested before each
// poll and once more at the end. Bytes read here go through handle(), so a request that comes
// during the wait is still answered.
template <class Done>
bool Player::pollUntil(Done&& done) {
  for (int i = 0; i < kPolls; ++i) {
    if (done()) return true;
    if (!(status() & kStatusNoInput)) handle(m_.in(port_));
  }
  return done();
}

bool Player::reset() {
  // Take what is waiting first, then the reset and its acknowledgement.
  for (int i = 0; i < kPolls && !(status() & kStatusNoInput); ++i) m_.in(port_);
  // Bytes drained above bypass handle(), so a stale FEh is not counted. The target is fixed before
  // the write because an interrupt may count the acknowledgement before writeCommand returns.
  uint32_t want = acks_ + 1;
  if (!writeCommand(kCmdReset)) return false;
  return pollUntil([&] { return acks_ >= want; });
}

bool Player::command(uint8_t c) {
  uint32_t want = acks_ + 1;
  return writeCommand(c) && pollUntil([&] { return acks_ >= want; });
}

// The first call only looks (ZF set means no key), the second removes the key. Other keys are
// dropped, and stopped_ stays set once Esc is seen.
bool Player::escapePressed() {
  Regs r;
  r.ah = 0x01;
  m_.intr(0x16, r);
  if (r.zf()) return false;
  Regs k;
  k.ah = 0x00;
  m_.intr(0x16, k);
  if (k.al == 0x1B) stopped_ = true;
  return stopped_;
}

uint32_t Player::biosTicks() const { return m_.mem().rd(bda::lin(bda::kTicks)); }

// --- UART mode -----------------------------------------------------------------------

void Player::installTimer() {
  oldTimer_ = dos_.vector(0x08);
  dos_.setVector(0x08, m_.placeEntry(
                           FarPtr(psp_, kTimerStub),
                           [this](Regs& r) {
                             elapsed_ += kTimerReload;
                             toBios_ += kTimerReload;
                             if (toBios_ >= 0x10000) {  // the BIOS's own tick, 18.2 times a second as before
                               // Subtracting 10000h and not clearing keeps the remainder, so the
                               // BIOS clock does not drift.
                               toBios_ -= 0x10000;
                               m_.callInterrupt(oldTimer_, r);
                             } else {
                               // The old handler ends the interrupt itself; on the ticks it does
                               // not see, this must, or no further timer interrupt would come.
                               m_.out(0x20, 0x20);
                             }
                           },
                           psp_));
  timerHooked_ = true;
  // The vector is already hooked when the rate goes up, so the BIOS does not count the faster
  // ticks. Command 36h sets channel 0 to mode 3, low byte first.
  m_.cli();
  m_.out(0x43, 0x36);
  m_.out(0x40, uint8_t(kTimerReload));
  m_.out(0x40, uint8_t(kTimerReload >> 8));
  elapsed_ = 0;
  m_.sti();
}

void Player::removeTimer() {
  if (!timerHooked_) return;
  timerHooked_ = false;
  m_.cli();
  m_.out(0x43, 0x36);
  // A reload of 0 counts as 65536, the usual 18.2 ticks a second. The rate goes back before the
  // vector does.
  m_.out(0x40, 0);
  m_.out(0x40, 0);
  dos_.setVector(0x08, oldTimer_);
  m_.sti();
}

int Player::playUart(const std::vector<TimedBytes>& timeline, std::string& report) {
  report = portText("UART mode, port ", port_, "");
  reset();  // a missing acknowledgement is no failure: the MPU may have been in UART mode
  if (failed_ || !command(kCmdUart)) {
    error_ = portText("no MPU-401 answers at port ", port_, "");
    return kExitNoMpu;
  }
  installTimer();
  uint8_t running = 0;
  for (const TimedBytes& e : timeline) {
    // Converts microseconds to timer input clocks, the unit of elapsed_: at 1,193,182 Hz, 500,000
    // microseconds are 596,591 clocks. Due times count from the start, so a late message does not
    // delay those after it.
    uint64_t due = uint64_t(e.time / kMicrosecond) * Timer::kInputHz / 1000000;
    while (elapsed_ < due) {
      if (!(status() & kStatusNoInput)) m_.in(port_);  // MIDI in: not used
      if (escapePressed()) break;
      m_.idle();
    }
    if (stopped_) break;
    size_t first = 0;
    uint8_t status0 = e.bytes.empty() ? 0 : e.bytes[0];
    if (status0 >= 0x80 && status0 < 0xF0) {
      // A channel message with the status byte of the one before goes without it: 90 3C 40, 90 40
      // 40 is sent as 90 3C 40 40 40. Anything else clears the running status.
      if (status0 == running) first = 1;  // running status
      running = status0;
    } else {
      running = 0;
    }
    for (size_t i = first; i < e.bytes.size() && !failed_; ++i) writeData(e.bytes[i]);
    if (failed_) break;
  }
  removeTimer();
  if (failed_) {
    error_ = portText("the MPU-401 at port ", port_, " stopped taking data");
    return kExitNoMpu;
  }
  writeCommand(kCmdReset);  // out of UART mode; no acknowledgement comes
  return kExitPlayed;
}

// --- intelligent mode ----------------------------------------------------------------

void Player::installIrq() {
  if (irq_ <= 0) return;
  uint8_t vec = irqVector(irq_);
  oldIrqVector_ = dos_.vector(vec);
  dos_.setVector(vec, m_.placeEntry(
                          FarPtr(psp_, kIrqStub),
                          [this](Regs&) {
                            interruptsSeen_ = true;
                            // Limited to 64 bytes so that a port that always shows data cannot
                            // hold the handler for good.
                            for (int i = 0; i < 64 && !(status() & kStatusNoInput); ++i) handle(m_.in(port_));
                            // IRQ 8 to 15 come through the second controller, so both need an end
                            // of interrupt.
                            if (irq_ >= 8) m_.out(0xA0, 0x20);
                            m_.out(0x20, 0x20);
                          },
                          psp_));
  irqHooked_ = true;
  uint16_t maskPort = irq_ < 8 ? 0x21 : 0xA1;
  uint8_t bit = uint8_t(1u << (irq_ & 7));
  // The line is opened only after the vector is in place; the old mask bit is kept so that
  // removeIrq closes only what was closed before.
  uint8_t mask = m_.in(maskPort);
  irqWasMasked_ = mask & bit;
  m_.out(maskPort, uint8_t(mask & ~bit));
}

void Player::removeIrq() {
  if (!irqHooked_) return;
  irqHooked_ = false;
  uint16_t maskPort = irq_ < 8 ? 0x21 : 0xA1;
  uint8_t bit = uint8_t(1u << (irq_ & 7));
  if (irqWasMasked_) m_.out(maskPort, uint8_t(m_.in(maskPort) | bit));
  dos_.setVector(irqVector(irq_), oldIrqVector_);
}

void Player::handle(uint8_t b) {
  // Any byte, even a clock message, shows that the MPU is alive; playIntelligent gives up after
  // too long a silence.
  lastByteTick_ = biosTicks();
  if (b == kAck) {
    ++acks_;
  } else if (b >= 0xF0 && b <= 0xF7) {
    // song_ is null outside playback, so requests that come before or after it get no answer.
    if (song_) answerTrack(b - 0xF0);
  } else if (b == kConductorRequest) {
    if (song_) answerConductor();
  } else if (b == kAllEnd) {
    allEnd_ = true;
  } else if (b != kClockToHost) {
    lastData_ = b;
    ++data_;
  }
}

void Player::sendSysex(const std::vector<uint8_t>& bytes) {
  // "Want to send system message": its acknowledgement is counted when it comes; the bytes
  // follow at once, so that no answer to a request can fall in between.
  if (!writeCommand(kCmdSystemMessage)) return;
  for (uint8_t b : bytes) writeData(b);
  if (bytes.empty() || bytes.back() != 0xF7) writeData(0xF7);
}

void Player::answerTrack(int n) {
  if (n >= int(cursors_.size())) {
    writeData(kOverflow);  // a track we did not ask for: keep it waiting
    return;
  }
  Cursor& c = cursors_[size_t(n)];
  const auto& events = song_->tracks[size_t(n)];
  // Taken out before answering, since the answer may set a new mark. The message goes out last,
  // after the whole answer, so the two do not mix.
  int due = c.sysexDue;
  c.sysexDue = -1;
  if (c.ended) {
    writeData(kOverflow);
  } else if (c.next >= events.size()) {
    // The max keeps the unsigned difference from wrapping when the last event lies after the
    // track's end.
    uint32_t end = std::max(song_->trackEnds[size_t(n)], c.clock);
    if (end - c.clock >= kOverflowClocks) {
      writeData(kOverflow);
      c.clock += kOverflowClocks;
    } else {
      writeData(uint8_t(end - c.clock));
      writeData(kDataEnd);
      c.ended = true;
    }
  } else {
    const MpuEvent& e = events[c.next];
    uint32_t delta = e.clock - c.clock;
    if (delta > kMaxTiming) {
      writeData(kOverflow);
      // c.next stays, so the next request looks at the same event with 240 clocks less to wait.
      c.clock += kOverflowClocks;
    } else {
      writeData(uint8_t(delta));
      c.clock = e.clock;
      if (e.sysex) {
        writeData(kNoOperation);  // a mark at its time; the message follows when it is reached
        c.sysexDue = int(c.next);
      } else {
        for (uint8_t b : e.bytes) writeData(b);
      }
      ++c.next;
    }
  }
  if (due >= 0) sendSysex(events[size_t(due)].bytes);
}

// Works like answerTrack, but the events are tempo changes. Once they run out, a request gets
// timing 0 and the end mark.
void Player::answerConductor() {
  Cursor& c = conductor_;
  const auto& changes = song_->tempoChanges;
  if (c.next >= changes.size()) {
    writeData(0);
    writeData(kDataEnd);
    return;
  }
  const TempoChange& t = changes[c.next];
  uint32_t delta = t.clock - c.clock;
  if (delta > kMaxTiming) {
    writeData(kOverflow);
    c.clock += kOverflowClocks;
    return;
  }
  writeData(uint8_t(delta));
  writeData(kCmdTempo);
  writeData(t.bpm);
  c.clock = t.clock;
  ++c.next;
}

// The answer byte to a query command, after its acknowledgement (in either order).
int Player::query(uint8_t c) {
  // Counting both bytes makes their order irrelevant. -1 means one of them did not come.
  uint32_t acked = acks_ + 1, want = data_ + 1;
  if (!writeCommand(c) || !pollUntil([&] { return acks_ >= acked && data_ >= want; })) return -1;
  return lastData_;
}

int Player::playIntelligent(const MpuSong& song, std::string& report) {
  // Hooked before the reset, so its acknowledgement and the query answers show whether interrupts
  // arrive at all. The early returns leave the hook to the destructor.
  installIrq();
  if (!reset()) {
    error_ = portText("no MPU-401 answers at port ", port_, "");
    return kExitNoMpu;
  }
  int version = query(kCmdVersion);
  int revision = version < 0 ? -1 : query(kCmdRevision);
  if (revision < 0) {
    error_ = portText("the MPU-401 at port ", port_, " has no intelligent mode (try /UART)");
    return kExitNoMpu;
  }
  if (!interruptsSeen_) removeIrq();  // the MPU gives no interrupts: poll its status port
  // One bit for each track: 3 tracks give 07h. The byte has room for 8.
  uint8_t trackMask = uint8_t((1u << song.tracks.size()) - 1);
  bool ok = command(song.timebaseCommand) && command(kCmdTempo) && writeData(song.bpm) && command(kCmdTrackMask) &&
            writeData(trackMask) && command(song.tempoChanges.empty() ? kCmdConductorOff : kCmdConductorOn) &&
            command(kCmdClearCounters);
  // All of this must be set before the start command, because requests can arrive while its
  // acknowledgement is still awaited. allEnd_ starts true for a song without tracks, so the loop
  // below does not run.
  song_ = &song;
  cursors_.assign(song.tracks.size(), Cursor{});
  conductor_ = Cursor{};
  allEnd_ = song.tracks.empty();
  if (!ok || !command(kCmdStartPlay)) {
    error_ = portText("the MPU-401 at port ", port_, " refused the set-up");
    return kExitNoMpu;
  }
  char text[160];
  std::snprintf(text, sizeof text, "intelligent mode (MPU-401 version %X.%X, revision %d), port %03Xh, ", version >> 4,
                version & 15, revision, port_);
  report = text;
  if (interruptsSeen_) {
    std::snprintf(text, sizeof text, "interrupts on IRQ %d", irq_);
    report += text;
  } else {
    report += "polling";
  }
  lastByteTick_ = biosTicks();
  int polls = 0;
  while (!allEnd_ && !failed_) {
    if (biosTicks() - lastByteTick_ > kSilenceTicks) {
      failed_ = true;
      break;
    }
    uint8_t s = status();
    if (!(s & kStatusNoInput)) {
      handle(m_.in(port_));
      continue;
    }
    // When polling, the keyboard is read only on every 256th empty poll, so that requests do not
    // wait on it. With interrupts the loop idles, and checks for Esc on each turn.
    if (interruptsSeen_ || ++polls % 256 == 0)
      if (escapePressed()) break;
    if (interruptsSeen_) m_.idle();
  }
  // The outcome is saved first because the closing stop and reset may set failed_ again. song_ is
  // cleared so that late requests go unanswered, and the IRQ stays hooked until the reset is over,
  // as its acknowledgement may come that way.
  bool answered = !failed_;
  song_ = nullptr;
  failed_ = false;
  command(kCmdStopPlay);
  reset();
  removeIrq();
  if (!answered) {
    error_ = portText("the MPU-401 at port ", port_, " stopped answering");
    return kExitNoMpu;
  }
  return kExitPlayed;
}

}  // namespace pc::mpuplay

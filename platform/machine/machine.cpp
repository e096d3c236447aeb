#include "platform/machine/machine.h"

#include <algorithm>
#include <thread>

namespace pc {

namespace {
constexpr int kMaxCallDepth = 512;  // deeper nesting means a handler that calls itself
}

Machine::Machine(ClockMode mode) : clock_(mode), timer_(pic_) {
  ports_.attach(0x20, 0x21, &pic_);
  ports_.attach(0xA0, 0xA1, &pic_);
  ports_.attach(0x40, 0x43, &timer_);
  timed_.push_back(&timer_);
}

void Machine::sti() {
  if_ = true;
  boundary();
}

void Machine::update() {
  clock_.sync();
  Nanos now = clock_.now();
  for (TimedDevice* d : timed_)
    if (d->nextEvent() <= now) d->advance(now);
}

bool Machine::deliverPending() {
  bool any = false;
  while (if_) {
    auto vec = pic_.acknowledgeNext();
    if (!vec) break;
    any = true;
    Regs r;
    callInterrupt(vector(*vec), r);
  }
  return any;
}

void Machine::boundary() {
  update();
  deliverPending();
}

Nanos Machine::nextEvent() const {
  Nanos t = kNever;
  for (TimedDevice* d : timed_) t = std::min(t, d->nextEvent());
  return t;
}

void Machine::intr(uint8_t n, Regs& r) {
  boundary();
  callInterrupt(vector(n), r);
}

void Machine::callInterrupt(FarPtr handler, Regs& r) {
  bool callerIf = if_;
  if_ = false;
  r.setFlag(kFlagIF, false);
  farCall(handler, r);
  if_ = callerIf;
  r.setFlag(kFlagIF, callerIf);
}

void Machine::farCall(FarPtr target, Regs& r) {
  auto id = readStub(mem_, target.linear());
  if (!id) throw MachineFault("call to " + toString(target) + ": no code at that address");
  auto fn = host_.find(*id);
  if (!fn) throw MachineFault("call to " + toString(target) + ": the code there belongs to a program that has ended");
  if (depth_ >= kMaxCallDepth) throw MachineFault("call to " + toString(target) + ": calls nested too deeply");
  uint16_t cs = r.cs, ip = r.ip;
  r.cs = target.seg;
  r.ip = target.off;
  ++depth_;
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth_};
  (*fn)(r);
  r.cs = cs;
  r.ip = ip;
}

FarPtr Machine::placeEntry(FarPtr at, HostFn fn, uint16_t owner) {
  writeStub(mem_, at.linear(), host_.add(std::move(fn), owner));
  return at;
}

uint8_t Machine::in(uint16_t port) {
  boundary();
  clock_.portAccess();
  return ports_.in(port);
}

void Machine::out(uint16_t port, uint8_t value) {
  boundary();
  clock_.portAccess();
  ports_.out(port, value);
  deliverPending();  // an unmask or an EOI lets a waiting request in right after the OUT
}

uint16_t Machine::inw(uint16_t port) {
  uint8_t lo = in(port);
  return uint16_t(lo | (in(uint16_t(port + 1)) << 8));
}

void Machine::outw(uint16_t port, uint16_t value) {
  out(port, uint8_t(value));
  out(uint16_t(port + 1), uint8_t(value >> 8));
}

void Machine::idle() {
  if (!if_) throw MachineFault("HLT with interrupts disabled: nothing can wake the machine");
  update();
  if (deliverPending()) return;
  if (input_ && input_->offer()) {
    exhaustedSince_ = -1;
    update();
    if (deliverPending()) return;
  }
  Nanos next = nextEvent();
  if (clock_.mode() == ClockMode::RealTime) {
    Nanos wait = next == kNever ? 50 * kMillisecond : std::max<Nanos>(0, next - clock_.now());
    if (input_) {
      input_->wait(wait);
      if (input_->exhausted() && next == kNever) throw RunEnded("the input has ended and nothing else can happen");
    } else {
      if (next == kNever) throw RunEnded("nothing can wake the machine");
      std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    update();
    if (input_) input_->offer();
    update();
    deliverPending();
    return;
  }
  if (!input_ || input_->exhausted()) {
    if (exhaustedSince_ < 0) exhaustedSince_ = clock_.now();
    if (clock_.now() - exhaustedSince_ >= grace_)
      throw RunEnded("the input has ended while a program waits for it");
  }
  if (next == kNever) throw RunEnded("nothing can wake the machine");
  clock_.advanceTo(next);
  update();
  deliverPending();
}

}  // namespace pc

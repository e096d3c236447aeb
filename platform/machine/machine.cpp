/*
 * Runs the simulated PC's control flow: calls, interrupt delivery, port accesses, protected-mode
 * memory access and idling. Interrupts and far calls go through run(), which picks a host function
 * or the CPU by what stands at the target. In stepped mode port accesses and idle() move time on;
 * devices are then brought up to date and their requests delivered while if_ is set. Nesting
 * counters, restored even when an exception passes, tell when removed code may be destroyed and
 * which watchdog slot applies.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace pc {

namespace {
constexpr int kMaxCallDepth = 512;  // deeper nesting means a handler that calls itself
}

Machine::Machine(ClockMode mode) : clock_(mode), timer_(pic_, clock_) {
  ports_.attach(0x20, 0x21, &pic_);
  ports_.attach(0xA0, 0xA1, &pic_);
  ports_.attach(0x40, 0x43, &timer_);
  timed_.push_back(&timer_);
}

// Advances the devices whose event has fallen due and caches the earliest one still to come. Each
// device is asked again after its advance, which may have changed its event.
void Machine::updateDevices() {
  clock_.sync();
  Nanos now = clock_.now();
  Nanos due = kNever;
  for (TimedDevice* d : timed_) {
    if (d->nextEvent() <= now) d->advance(now);
    due = std::min(due, d->nextEvent());
  }
  // Host time runs on by itself, so in real time no due moment is kept and the next check looks
  // again.
  due_ = clock_.mode() == ClockMode::Stepped ? due : kRecheck;
}

[[gnu::noinline]] void Machine::settle() {
  stopIfAsked();
  update();
  if (if_ && pic_.anyRequest()) deliverPending();
}

// Returns whether an interrupt was taken or, while real code executes, can be at its next
// boundary, so that idle() can stop waiting.
bool Machine::deliverPending() {
  if (cpu_.executing()) [[unlikely]] {
    // Real code is mid-instruction or halted: the CPU takes the interrupt at its boundary.
    bool any = pic_.hasPending();
    if (any) cpu_.requestBoundary();
    return any && if_;
  }
  bool any = false;
  while (if_) {
    auto vec = pic_.acknowledgeNext();
    if (!vec) break;
    any = true;
    Regs r;
    deliverTo(vector(*vec), r);
  }
  return any;
}

void Machine::deliverTo(FarPtr handler, Regs& r) {
  ++level_;
  struct Leave {
    Machine& m;
    ~Leave() { m.leaveLevel(); }
  } leave{*this};
  callInterrupt(handler, r);
}

Nanos Machine::nextDue() {
  if (clock_.mode() != ClockMode::Stepped) return kNever;
  if (due_ == kRecheck) updateDevices();
  return due_;
}

void Machine::leaveLevel() {
  --level_;
  // level_ + 1 is the level just left. Its watch is dropped so that a later handler at the same
  // depth does not inherit the reads of this one.
  if (level_ + 1 < kWatchedLevels) watches_[size_t(level_ + 1)].active = false;
}

// Throws when one nesting level keeps reading the same value from the same port for watchdog_.
// Another port or value starts the count anew. With a limit of 5 ms and a first read at 10 ms, a
// repeat at 14 ms passes and one at 15 ms throws.
void Machine::watch(uint16_t port, uint8_t value) {
  if (watchdog_ <= 0 || clock_.mode() != ClockMode::Stepped || level_ >= kWatchedLevels) return;
  Watch& w = watches_[size_t(level_)];
  Nanos now = clock_.now();
  if (!w.active || w.port != port || w.value != value) {
    w = Watch{true, port, value, now};
    return;
  }
  if (now - w.since < watchdog_) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "a program waits on a device that never becomes ready: port %04Xh has read %02Xh for %lld ms", port,
                value, static_cast<long long>((now - w.since) / kMillisecond));
  throw MachineHung(text);
}

Nanos Machine::nextEvent() const {
  Nanos t = kNever;
  for (TimedDevice* d : timed_) t = std::min(t, d->nextEvent());
  return t;
}

namespace {
// The faults of a call, out of the way of the calls that work.
[[noreturn, gnu::cold, gnu::noinline]] void callFault(FarPtr target, const char* why) {
  throw MachineFault("call to " + toString(target) + ": " + why);
}
[[noreturn, gnu::cold, gnu::noinline]] void protectedModeInt(uint8_t n) {
  throw MachineFault("INT " + std::to_string(n) + " in the ring-0 protected-mode context");
}
// Faults of protected-mode accesses, out of line so that the checks on every access stay small.
[[noreturn, gnu::cold, gnu::noinline]] void selectorFault(uint16_t selector, const char* why) {
  char text[120];
  std::snprintf(text, sizeof text, "general protection fault: selector %04Xh %s", selector, why);
  throw MachineFault(text);
}
[[noreturn, gnu::cold, gnu::noinline]] void limitFault(uint16_t segment, uint32_t offset, uint32_t size,
                                                       uint32_t last) {
  char text[140];
  std::snprintf(text, sizeof text,
                "general protection fault: %u bytes at %04Xh:%08Xh reach past the segment's limit %08Xh", size, segment,
                offset, last);
  throw MachineFault(text);
}
}  // namespace

[[gnu::always_inline]] inline void Machine::callHost(FarPtr target, uint32_t id, Regs& r) {
  const HostTarget* fn = host_.find(id);
  if (!fn) callFault(target, "the code there belongs to a program that has ended");
  if (depth_ >= kMaxCallDepth) callFault(target, "calls nested too deeply");
  uint16_t cs = r.cs, ip = r.ip;
  r.cs = target.seg;
  r.ip = target.off;
  ++depth_;
  struct Leave {
    Machine& m;
    ~Leave() {
      if (--m.depth_ == 0) m.host_.collect();  // code removed meanwhile no longer runs
    }
  } leave{*this};
  // fn points into the table of host functions, which may grow during the call, so it is not used
  // afterwards.
  fn->call(fn->context, r);
  r.cs = cs;
  r.ip = ip;
}

[[gnu::always_inline]] inline void Machine::run(FarPtr target, uint32_t at, Regs& r, CallFrame frame, bool callerIf) {
  auto id = stubAt(at);
  if (!id) [[unlikely]] {
    // Real code is refused in protected mode. The range check comes before the read because a word
    // needs two bytes, and a zero word counts as no code.
    if (gdt_ || at > kMemorySize - 2 || mem_.rw(at) == 0) callFault(target, "no code at that address");
    if (depth_ >= kMaxCallDepth) callFault(target, "calls nested too deeply");
    ++depth_;
    struct Leave {
      Machine& m;
      ~Leave() {
        if (--m.depth_ == 0) m.host_.collect();
      }
    } leave{*this};
    cpu_.call(target, r, frame, callerIf);
    return;
  }
  callHost(target, *id, r);
}

void Machine::runHost(FarPtr target, uint32_t id, Regs& r) { callHost(target, id, r); }

void Machine::intr(uint8_t n, Regs& r) {
  if (gdt_) protectedModeInt(n);
  boundary();
  FarPtr handler = vector(n);
  // The handler starts with IF off in both the machine and the registers; whatever it leaves there
  // is replaced by the caller's IF.
  bool callerIf = if_;
  if_ = false;
  r.setFlag(kFlagIF, false);
  run(handler, handler.linear(), r, CallFrame::Interrupt, callerIf);
  if_ = callerIf;
  r.setFlag(kFlagIF, callerIf);
}

void Machine::callInterrupt(FarPtr handler, Regs& r) {
  bool callerIf = if_;
  if_ = false;
  r.setFlag(kFlagIF, false);
  run(handler, gdt_ ? linear(handler.seg, handler.off, kStubSize) : handler.linear(), r, CallFrame::Interrupt,
      callerIf);
  if_ = callerIf;
  r.setFlag(kFlagIF, callerIf);
}

void Machine::farCall(FarPtr target, Regs& r) {
  run(target, gdt_ ? linear(target.seg, target.off, kStubSize) : target.linear(), r, CallFrame::Far, if_);
}

// Needs gdt_ to be set, which linear() checks. Selector 0Bh gives index 8, whose bytes 8-15 need a
// table limit of at least 0Fh. Index 0, the null selector, is refused.
SegmentDescriptor Machine::descriptor(uint16_t selector) const {
  const DescriptorTableRegister& t = *gdt_;
  uint16_t index = selector & 0xFFF8;
  if (index == 0 || uint32_t(index) + kDescriptorSize - 1 > t.limit)
    selectorFault(selector, "is outside the descriptor table");
  SegmentDescriptor d = SegmentDescriptor::read(mem_, t.base + index);
  if (!d.present()) selectorFault(selector, "names a descriptor that is not present");
  return d;
}

uint32_t Machine::linear(uint16_t segment, uint32_t offset, uint32_t size) const {
  if (!gdt_) return FarPtr(segment, uint16_t(offset)).linear();
  SegmentDescriptor d = descriptor(segment);
  uint32_t last = d.lastOffset();
  // Written with subtractions so that offset + size cannot wrap. With last = FFFh and offset FFEh,
  // a word passes (1 <= 1) and a dword faults (3 > 1).
  if (size == 0 || offset > last || size - 1 > last - offset) limitFault(segment, offset, size, last);
  return d.base + offset;
}

// Without a descriptor table the offset is cut to 16 bits, so 10002h reads offset 2; with one, the
// full offset is checked. The other accessors do the same.
uint8_t Machine::readByte(uint16_t segment, uint32_t offset) const {
  return gdt_ ? mem_.rb(linear(segment, offset, 1)) : mem_.rb(FarPtr(segment, uint16_t(offset)));
}
uint16_t Machine::readWord(uint16_t segment, uint32_t offset) const {
  return gdt_ ? mem_.rw(linear(segment, offset, 2)) : mem_.rw(FarPtr(segment, uint16_t(offset)));
}
uint32_t Machine::readDword(uint16_t segment, uint32_t offset) const {
  return gdt_ ? mem_.rd(linear(segment, offset, 4)) : mem_.rd(FarPtr(segment, uint16_t(offset)));
}
void Machine::writeByte(uint16_t segment, uint32_t offset, uint8_t v) {
  if (gdt_)
    mem_.wb(linear(segment, offset, 1), v);
  else
    mem_.wb(FarPtr(segment, uint16_t(offset)), v);
}
void Machine::writeWord(uint16_t segment, uint32_t offset, uint16_t v) {
  if (gdt_)
    mem_.ww(linear(segment, offset, 2), v);
  else
    mem_.ww(FarPtr(segment, uint16_t(offset)), v);
}
void Machine::writeDword(uint16_t segment, uint32_t offset, uint32_t v) {
  if (gdt_)
    mem_.wd(linear(segment, offset, 4), v);
  else
    mem_.wd(FarPtr(segment, uint16_t(offset)), v);
}

// Enters the context for the object's lifetime. The previous table and IF are saved before they
// are overwritten, so contexts can nest if they are destroyed in reverse order.
Machine::ProtectedMode::ProtectedMode(Machine& m, DescriptorTableRegister table)
    : m_(m), previous_(m.gdt_), previousIf_(m.if_) {
  m_.if_ = false;
  m_.gdt_ = table;
}

Machine::ProtectedMode::~ProtectedMode() {
  m_.gdt_ = previous_;
  m_.if_ = previousIf_;
}

FarPtr Machine::placeEntry(FarPtr at, HostFn fn, uint16_t owner, EntryKind kind) {
  writeStub(mem_, at.linear(), host_.add(std::move(fn), owner, at.linear(), kind));
  return at;
}

FarPtr Machine::placeEntry(FarPtr at, HostTarget target, uint16_t owner, EntryKind kind) {
  writeStub(mem_, at.linear(), host_.add(target, owner, at.linear(), kind));
  return at;
}

namespace {
// The ports that interrupt handlers touch on every tick, and the keyboard controller's, which
// a program reads while it waits for keys: none of them is work with a device.
bool housekeepingPort(uint16_t port) {
  return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1 || port == 0x70 || port == 0x71 || port == 0x60 ||
         port == 0x64;
}
}  // namespace

// Gives input to code that runs without idling, at most once per kInputInterval. The first call,
// or the first after idle() reset lastOffer_, only starts the interval.
void Machine::offerInput() {
  if (!input_) return;
  Nanos now = clock_.now();
  if (lastOffer_ < 0 || now < lastOffer_) lastOffer_ = now;
  if (now - lastOffer_ < kInputInterval) return;
  lastOffer_ = now;
  if (input_->offer()) exhaustedSince_ = -1;
}

// Ends a stepped run in which a program polls for keys that cannot come. exhaustedSince_ is shared
// with idle(); an accepted key or an access to a port outside housekeepingPort() clears it, so
// grace_ has to pass without either.
void Machine::pollInput() {
  if (clock_.mode() != ClockMode::Stepped || (input_ && !input_->exhausted())) return;
  Nanos now = clock_.now();
  if (exhaustedSince_ < 0) exhaustedSince_ = now;
  if (now - exhaustedSince_ >= grace_) throw RunEnded("the input has ended while a program waits for it");
}

// A port access is a nesting level of its own: a trap handler runs inside it.
template <class Access>
auto Machine::access(uint16_t port, Access&& a) {
  boundary();
  clock_.portAccess();
  due_ = kRecheck;  // the device may change its next event
  if (!housekeepingPort(port)) exhaustedSince_ = -1;
  ++level_;
  struct Leave {
    Machine& m;
    ~Leave() { m.leaveLevel(); }
  } leave{*this};
  return a();
}

uint8_t Machine::in(uint16_t port) {
  uint8_t v = access(port, [&] { return ports_.in(port); });
  // Called after access() has left its level, so the read counts for the level of the code that
  // made it.
  watch(port, v);
  return v;
}

uint8_t Machine::inUntrapped(uint16_t port) {
  uint8_t v = access(port, [&] { return ports_.inDevice(port); });
  watch(port, v);
  return v;
}

void Machine::out(uint16_t port, uint8_t value) {
  access(port, [&] { ports_.out(port, value); });
  deliverPending();  // an unmask or an EOI lets a waiting request in right after the OUT
}

void Machine::outUntrapped(uint16_t port, uint8_t value) {
  access(port, [&] { ports_.outDevice(port, value); });
  deliverPending();
}

uint16_t Machine::inw(uint16_t port) {
  uint8_t lo = in(port);
  return uint16_t(lo | (in(uint16_t(port + 1)) << 8));
}

void Machine::outw(uint16_t port, uint16_t value) {
  out(port, uint8_t(value));
  out(uint16_t(port + 1), uint8_t(value >> 8));
}

[[gnu::cold, gnu::noinline]] void Machine::stop() {
  stopped_ = true;
  int sig = *stop_;
  throw RunStopped(sig, "stopped by signal " + std::to_string(sig));
}

// Stands in for HLT: delivers what is pending, else offers input, else waits for the next device
// event or jumps to it. It returns after a delivery so that the halted code can look again at what
// it waits for.
void Machine::idle() {
  stopIfAsked();
  if (!if_) throw MachineFault("HLT with interrupts disabled: nothing can wake the machine");
  lastOffer_ = -1;  // real code that runs on after this gets input an interval from now
  for (Watch& w : watches_) w.active = false;
  update();
  if (deliverPending()) return;
  if (input_ && input_->offer()) {
    exhaustedSince_ = -1;
    update();
    if (deliverPending()) return;
  }
  stopIfAsked();  // a wait for host input ends early when the host is asked to stop
  Nanos next = nextEvent();
  if (clock_.mode() == ClockMode::RealTime) {
    // With no event planned the wait is cut to 50 ms, so that control comes back to look at stop
    // requests.
    Nanos wait = next == kNever ? 50 * kMillisecond : std::max<Nanos>(0, next - clock_.now());
    if (input_) {
      input_->wait(wait);
      stopIfAsked();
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
    // Counts from the first halt without input, so events can still wake the program until grace_
    // has passed.
    if (exhaustedSince_ < 0) exhaustedSince_ = clock_.now();
    if (clock_.now() - exhaustedSince_ >= grace_) throw RunEnded("the input has ended while a program waits for it");
  }
  if (next == kNever) throw RunEnded("nothing can wake the machine");
  // Stepped time jumps straight to the event: from 3 ms to one at 10 ms, the 7 ms between are not
  // waited out on the host.
  clock_.advanceTo(next);
  update();
  deliverPending();
}

}  // namespace pc

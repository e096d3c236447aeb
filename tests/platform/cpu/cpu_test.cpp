// The CPU in the machine: native code calling real code and back, real code reaching stubs by
// INT, far calls and jumps, ports, hardware interrupts at instruction boundaries, HLT, virtual
// time by instructions, faults, and host writes over code that already ran.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine.h"
#include "tests/support/real_code.h"

namespace pc {
namespace {

// The routines of tests/real/cpu_cases.bin.asm, in the order of its table.
enum class Case {
  // The value of an enumerator is its index in the table of word offsets at the start of the
  // loaded image, so adding, removing or reordering one without the same change in the table makes
  // at() pick another routine.
  AddRegs,
  CallInt60,
  IretHandler,
  Retf2Handler,
  FarCall,
  ChainPushf,
  PortIo,
  WaitForIrq,
  HaltForIrq,
  CountDown,
  InvalidOpcode,
  DivideByZero,
  CliForever,
  JumpNowhere,
  ProtectedMode,
  CallInt61,
  IrqHandler,
  Int62Handler,
  Patched,
  Int0Handler,
  Int6Handler,
  JumpChain,
  FlagsAfterInt60,
  AfterSti,
  AfterPopf,
  CountHandler,
};
// Offsets of the image's variables in segment kCode. They follow the table directly: 26 entries of
// 2 bytes end at 34h, where the 4-byte far pointer begins, which puts the next variable at 38h. A
// longer table would move them all.
constexpr uint16_t kFarTarget = 0x34;
constexpr uint16_t kIrqSeen = 0x38;
constexpr uint16_t kCounter = 0x39;
constexpr uint16_t kCounted = 0x3C;
constexpr uint16_t kCode = 0x2345;  // a base the engine takes apart from the offset

// GoogleTest builds a new fixture for each test, so each starts with its own machine and an
// unmodified copy of the image. What a test writes into code or variables does not reach the next
// one.
struct CpuTest : ::testing::Test {
  Machine m;
  void SetUp() override {
    auto code = ordane::test::readRealProgram("CPU_CASES.BIN");
    m.mem().write(FarPtr(kCode, 0).linear(), code);
  }
  // Reads the routine's offset from the table. CallInt60 has the value 1, for example, so its
  // offset is the word at 2345:0002.
  FarPtr at(Case c) { return FarPtr(kCode, m.mem().rw(FarPtr(kCode, uint16_t(2 * int(c))))); }
  // Sets the pointer through which FarCall, ChainPushf and JumpChain leave for a stub. It stays
  // set until the next call, so it must be right before one of those routines runs.
  void setFarTarget(FarPtr p) { m.mem().wfar(FarPtr(kCode, kFarTarget), p); }
  // A stub of a native function at 3000:n*8.
  FarPtr stub(int n, HostFn fn, EntryKind kind = EntryKind::Interrupt) {
    // The kind has to match how real code gets to the stub, because it decides what the return
    // pops. Stubs used together in a test need different n, or the later one takes the earlier
    // one's address.
    return m.placeEntry(FarPtr(0x3000, uint16_t(8 * n)), std::move(fn), 0, kind);
  }
  // Takes the registers by value and returns them as the routine left them, so the caller's own
  // copy is unchanged unless it is assigned.
  Regs call(Case c, Regs r = {}) {
    m.farCall(at(c), r);
    return r;
  }
};

TEST_F(CpuTest, NativeCodeCallsRealCodeWithItsRegisters) {
  Regs r;
  // FFFFFFFFh + 1 gives 0 and a carry, and the ADC then makes 5 + 6 + 1 = 12. An addition of only
  // 16 bits would leave the upper half of EAX set.
  r.eax = 0xFFFFFFFF;
  r.ebx = 1;
  r.ecx = 5;
  r.edx = 6;
  // Values unlike anything the run uses: farCall takes its target from its first argument, and
  // these four have to be unchanged afterwards.
  r.ss = 0x1234;
  r.sp = 0x5678;
  r.cs = 0x4321;
  r.ip = 0x8765;
  m.farCall(at(Case::AddRegs), r);
  EXPECT_EQ(r.eax, 0u);
  EXPECT_EQ(r.ecx, 12u) << "the carry of the 32-bit ADD went into the ADC";
  EXPECT_EQ(r.ss, 0x1234) << "the caller's own stack registers come back as they were";
  EXPECT_EQ(r.sp, 0x5678);
  EXPECT_EQ(r.cs, 0x4321);
  EXPECT_EQ(r.ip, 0x8765);
}

TEST_F(CpuTest, RealInterruptHandlersReturnAsTheirFrameSays) {
  struct Row {
    const char* what;
    Case handler;
    uint16_t ax;
    bool cf;
  };
  const Row rows[] = {
      {"IRET restores the flags that the INT pushed", Case::IretHandler, 5, false},
      {"RETF 2 returns the flags the handler set", Case::Retf2Handler, 6, true},
  };
  for (const Row& row : rows) {
    m.setVector(0x70, at(row.handler));
    Regs r;
    m.intr(0x70, r);
    EXPECT_EQ(r.ax, row.ax) << row.what;
    EXPECT_EQ(r.cf(), row.cf) << row.what;
    // RETF 2 throws away the flags that the INT pushed, so this also covers a return that does not
    // bring IF back from the frame.
    EXPECT_TRUE(m.interruptsEnabled()) << row.what;
  }
}

TEST_F(CpuTest, AnIntFromRealCodeRunsTheNativeHandlerWithItsRegisters) {
  // Starts as true so that a handler that is not called fails the test.
  bool ifInHandler = true;
  m.setVector(0x60, stub(0, [&](Regs& r) {
                ifInHandler = m.interruptsEnabled();
                r.bx = uint16_t(r.ax + 1);
                r.setCf(false);
                r.setZf(false);
              }));
  Regs r = call(Case::FlagsAfterInt60);
  EXPECT_FALSE(ifInHandler) << "an INT clears IF for its handler";
  EXPECT_EQ(r.bx & (kFlagCF | kFlagZF | kFlagIF), kFlagIF)
      << "the handler's flags come back, and the caller's IF with them";
}

TEST_F(CpuTest, RealCodeReachesStubsByFarCallsAndJumps) {
  int calls = 0;
  // CALL FAR pushes just CS:IP. A stub of the interrupt kind would pop a flags word too and leave
  // the caller's stack 2 bytes off.
  FarPtr far = stub(
      1,
      [&](Regs& r) {
        ++calls;
        r.ax = 0x1111;
      },
      EntryKind::Far);
  FarPtr handler = stub(2, [&](Regs& r) {
    ++calls;
    r.ax = 0x2222;
    r.setCf(true);
  });

  setFarTarget(far);
  EXPECT_EQ(call(Case::FarCall).ax, 0x1111) << "CALL FAR to a far procedure returns as RETF";
  setFarTarget(handler);
  Regs r = call(Case::ChainPushf);
  EXPECT_EQ(r.ax, 0x2222) << "PUSHF + CALL FAR to a handler returns as IRET, the flags popped";
  EXPECT_TRUE(r.cf()) << "with the handler's CF";
  // JumpChain goes through the same far pointer, which still holds the handler set for ChainPushf.
  m.setVector(0x70, at(Case::JumpChain));
  Regs viaVector;
  m.intr(0x70, viaVector);
  EXPECT_EQ(viaVector.ax, 0x2222) << "a hook that jumps to the saved handler returns through its caller's frame";
  EXPECT_EQ(calls, 3);
}

// Logs accesses in decimal, so port 300h appears as 768. Port 300h reads back the last byte
// written to either port, and the other port reads as 7Eh.
struct RecordingPort : PortDevice {
  std::vector<std::string> log;
  uint8_t value = 0x41;
  uint8_t in(uint16_t port) override {
    log.push_back("in " + std::to_string(port));
    return port == 0x300 ? value : 0x7E;
  }
  void out(uint16_t port, uint8_t v) override {
    log.push_back("out " + std::to_string(port) + " " + std::to_string(v));
    value = v;
  }
};

TEST_F(CpuTest, PortAccessesGoThroughThePortBusByteByByte) {
  RecordingPort port;
  m.ports().attach(0x300, 0x301, &port);
  Regs r = call(Case::PortIo);
  // The routine reads 41h and writes back 42h, which is 66. The word IN then finds 42h at 300h and
  // 7Eh at 301h, which makes 7E42h.
  EXPECT_EQ(port.log, (std::vector<std::string>{"in 768", "out 768 66", "in 768", "in 769"}));
  EXPECT_EQ(r.bx, 0x7E42) << "a word IN reads the two ports low byte first";
  EXPECT_EQ(r.dx, 0x300);
}

// Raises IRQ 3 once, at a given moment.
struct OneShot : TimedDevice {
  InterruptControllers& pic;
  Nanos at;
  bool fired = false;
  OneShot(InterruptControllers& p, Nanos when) : pic(p), at(when) {}
  // Once fired, the device reports no further event, so its past moment is not offered again as
  // the next one to wait for.
  Nanos nextEvent() const override { return fired ? kNever : at; }
  void advance(Nanos now) override {
    if (!fired && now >= at) {
      fired = true;
      pic.raiseIrq(3);
    }
  }
};

TEST_F(CpuTest, HardwareInterruptsReachRealHandlersAtTheirTime) {
  for (Case waiter : {Case::WaitForIrq, Case::HaltForIrq}) {
    SCOPED_TRACE(int(waiter));
    // A machine for each waiter, so that the flag at kIrqSeen and the clock do not carry over from
    // the first one.
    Machine fresh;
    fresh.mem().write(FarPtr(kCode, 0).linear(), ordane::test::readRealProgram("CPU_CASES.BIN"));
    auto routine = [&](Case c) { return FarPtr(kCode, fresh.mem().rw(FarPtr(kCode, uint16_t(2 * int(c))))); };
    Nanos start = fresh.clock().now();
    OneShot device(fresh.pic(), start + 3 * kMillisecond);
    fresh.addTimedDevice(&device);
    fresh.setVector(0x0B, routine(Case::IrqHandler));
    Regs r;
    fresh.farCall(routine(waiter), r);
    EXPECT_TRUE(device.fired);
    EXPECT_GE(fresh.clock().now(), start + 3 * kMillisecond) << "not before the device raised it";
    EXPECT_LT(fresh.clock().now(), start + 4 * kMillisecond) << "and soon after";
    EXPECT_EQ(fresh.mem().rb(FarPtr(kCode, kIrqSeen)), 1);
    // The device is declared after the machine and so destroyed before it. It must be taken off
    // the list first, or the machine would keep a dangling pointer.
    fresh.removeTimedDevice(&device);
  }
}

TEST_F(CpuTest, ANativeIdleRunsTheRealHandlerOfAnInterrupt) {
  OneShot device(m.pic(), m.clock().now() + 3 * kMillisecond);
  m.addTimedDevice(&device);
  m.setVector(0x0B, at(Case::IrqHandler));
  // Several waits are allowed because one idle need not reach the 3 ms. The limit of ten turns a
  // lost interrupt into a failed check instead of an endless loop.
  for (int i = 0; i < 10 && m.mem().rb(FarPtr(kCode, kIrqSeen)) == 0; ++i) m.idle();
  EXPECT_EQ(m.mem().rb(FarPtr(kCode, kIrqSeen)), 1) << "the real handler ran, nested in the native idle";
  EXPECT_TRUE(m.interruptsEnabled());
  EXPECT_EQ(m.pic().master().isr(), 0) << "and ended the interrupt";
  m.removeTimedDevice(&device);
}

// Raises IRQ 3 when port 301h is written.
struct IrqPort : PortDevice {
  InterruptControllers& pic;
  explicit IrqPort(InterruptControllers& p) : pic(p) {}
  uint8_t in(uint16_t) override { return 0xFF; }
  // Raising the request from within the OUT ties it to one instruction instead of a moment in
  // time, so the test knows exactly where it begins to wait for IF.
  void out(uint16_t, uint8_t) override { pic.raiseIrq(3); }
};

TEST_F(CpuTest, AnInterruptWaitingForIfComesWhereA386TakesIt) {
  IrqPort port(m.pic());
  m.ports().attach(0x301, 0x301, &port);
  m.setVector(0x0B, at(Case::CountHandler));
  struct Row {
    Case routine;
    uint16_t countedBefore;
    const char* what;
  };
  // STI holds interrupts off for one more instruction and POPF does not, so one counted
  // instruction fits before the handler in the first case and none in the second.
  const Row rows[] = {
      {Case::AfterSti, 1, "after the instruction that follows STI"},
      {Case::AfterPopf, 0, "right after a POPF that sets IF"},
  };
  for (const Row& row : rows) {
    // FFFFh differs from both expected counts, so a handler that did not run cannot pass for one
    // that noted 0 or 1.
    m.mem().ww(FarPtr(kCode, kCounted), 0xFFFF);
    call(row.routine);
    EXPECT_EQ(m.mem().rw(FarPtr(kCode, kCounted)), row.countedBefore) << row.what;
  }
}

TEST_F(CpuTest, SteppedTimeMovesByTheInstructionsAtTheCpuRate) {
  // The second rate does not divide a second evenly, which shows up rounding. 50002 instructions
  // at 3 MHz take 16667333 ns. Adding a rounded 333 ns for each would give 16650666, so the time
  // must come from the total.
  for (uint64_t rate : {CpuSpeed::kDefaultRate, uint64_t(3'000'000)}) {
    Machine fresh;
    fresh.mem().write(FarPtr(kCode, 0).linear(), ordane::test::readRealProgram("CPU_CASES.BIN"));
    fresh.cpu().setSpeed({rate, true});
    Regs r;
    r.cx = 50000;
    Nanos start = fresh.clock().now();
    uint64_t before = fresh.cpu().instructions();
    fresh.farCall(FarPtr(kCode, fresh.mem().rw(FarPtr(kCode, 2 * int(Case::CountDown)))), r);
    uint64_t ran = fresh.cpu().instructions() - before;
    EXPECT_EQ(ran, 50000u + 1 + 1) << "the LOOPs, the RETF and the UD2 of the stub it returns to";
    EXPECT_EQ(fresh.clock().now() - start, Nanos(ran * kSecond / rate)) << rate;
  }
}

TEST_F(CpuTest, FaultsOfRealCodeNameTheInstruction) {
  // These two stubs return without repairing anything, and the test expects the errors to be
  // reported all the same.
  m.setVector(0x06, stub(3, [](Regs&) {}));
  m.setVector(0x00, stub(4, [](Regs&) {}));
  m.setVector(0x60, FarPtr(0x5000, 0));  // empty memory
  struct Row {
    Case c;
    const char* message;
  };
  const Row rows[] = {
      {Case::InvalidOpcode, "invalid opcode at 2345:"},
      {Case::DivideByZero, "divide error that nothing handles at 2345:"},
      {Case::JumpNowhere, "a jump into memory that does not exist"},
      {Case::ProtectedMode, "switched to protected mode"},
      {Case::CallInt60,
       "interrupt 60h through its vector to 5000:0000, where there is no code, from the code at 2345:"},
  };
  // All rows run on the same machine, so it must still be usable after each fault, even after the
  // attempt to enter protected mode.
  for (const Row& row : rows) {
    try {
      call(row.c);
      ADD_FAILURE() << row.message << ": no fault";
    } catch (const MachineFault& f) {
      // Looks for a part of the message, since the offset after the segment depends on how the
      // image was assembled.
      EXPECT_NE(std::string(f.what()).find(row.message), std::string::npos) << f.what();
    }
  }
  try {
    call(Case::InvalidOpcode);
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("(bytes 0F FF"), std::string::npos) << f.what();
  }
}

TEST_F(CpuTest, RealHandlersOfTheCpuExceptionsRun) {
  // After a run that a fault in an exception's native handler ended, too.
  m.setVector(0x00, stub(4, [](Regs&) { throw MachineFault("ended by its handler"); }));
  EXPECT_THROW(call(Case::DivideByZero), MachineFault);
  m.setVector(0x06, at(Case::Int6Handler));
  m.setVector(0x00, at(Case::Int0Handler));
  EXPECT_EQ(call(Case::InvalidOpcode).al, 1) << "INT 6 for an invalid opcode, as CPU detection expects";
  // A divide error pushes the address of the DIV itself, so the handler must change the operands
  // before its IRET or the same DIV would fault again.
  Regs r = call(Case::DivideByZero);
  EXPECT_EQ(r.ax, 10) << "INT 0 at the DIV, which runs again";
  EXPECT_EQ(r.bx, 1);
}

TEST_F(CpuTest, TheWatchdogEndsRealCodeLoopingWithInterruptsDisabled) {
  m.setWatchdog(kSecond);
  try {
    call(Case::CliForever);
    FAIL() << "no end";
  } catch (const MachineHung& h) {
    EXPECT_NE(std::string(h.what()).find("interrupts disabled"), std::string::npos) << h.what();
    EXPECT_NE(std::string(h.what()).find("at 2345:"), std::string::npos) << h.what();
  }
}

TEST_F(CpuTest, NativeCodeInsideRealCodeCallsRealCodeAgain) {
  m.setVector(0x62, at(Case::Int62Handler));
  // The nesting is real code, this stub, a real handler, and back out. The inner run gets its own
  // Regs, and just the DX it returns is passed on, in the outer CX.
  m.setVector(0x61, stub(5, [&](Regs& r) {
                Regs inner;
                m.intr(0x62, inner);
                r.cx = inner.dx;
              }));
  Regs r;
  r.si = 0xABCD;
  r = call(Case::CallInt61, r);
  EXPECT_EQ(r.cx, 0x62) << "the inner handler's registers reached the native handler";
  EXPECT_EQ(r.si, 0xABCD) << "the outer real code's registers survived the inner run";
  EXPECT_EQ(m.mem().rw(FarPtr(kCode, kCounter)), 1);
}

TEST_F(CpuTest, HostWritesOverCodeThatRanAreSeenByTheNextRun) {
  // The first run matters: it lets the engine take in the old code, so that the write below has
  // something stale to replace.
  EXPECT_EQ(call(Case::Patched).ax, 0x1111);
  // The routine begins with a MOV AX of a constant, whose opcode is one byte, so the word at +1 is
  // the constant.
  m.mem().ww(at(Case::Patched).linear() + 1, 0x2222);
  EXPECT_EQ(call(Case::Patched).ax, 0x2222);
}

TEST_F(CpuTest, ACallIntoEmptyMemoryIsStillNoCode) {
  Regs r;
  try {
    // Here native code makes the call itself, unlike the INT from real code into the same empty
    // segment in the fault table above, and the message differs accordingly.
    m.farCall(FarPtr(0x5000, 0), r);
    FAIL() << "no fault";
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("no code at that address"), std::string::npos) << f.what();
  }
}

}  // namespace
}  // namespace pc

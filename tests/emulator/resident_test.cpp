// PELLAR's resident frame in a PC with each memory manager: the image it leaves and its
// ResidentConfig at their addresses, the trap entries, the data descriptor under EMM386, and
// the interrupt handlers and hooks.
#include "emulator/resident/resident.h"
#include "emulator/data_block.h"
#include "emulator/mpu/mpu_state.h"
#include "emulator/output/output.h"
#include "platform/dos/memory_blocks.h"
#include "platform/memmgr/emm386.h"
#include "tests/emulator/pellar_pc.h"
#include "tests/platform/memmgr/memmgr_fixture.h"

namespace pellar::test {
namespace {

using pc::FarPtr;
using pc::MemoryManagerKind;
using pc::Regs;

// gtest appends this to each test's name. With two managers in use, whatever is not QEMM is called
// Emm386, so a third kind would need its own name here.
std::string managerName(const testing::TestParamInfo<MemoryManagerKind>& info) {
  return info.param == MemoryManagerKind::Qemm ? "Qemm" : "Emm386";
}

// Each TEST_P below runs once per manager. SetUp only boots, and the test installs PELLAR itself,
// so it can look at the machine as it was before.
class Resident : public PellarPc, public testing::WithParamInterface<MemoryManagerKind> {
 protected:
  void SetUp() override { boot(withManager(GetParam())); }
  bool qemm() const { return GetParam() == MemoryManagerKind::Qemm; }
};

INSTANTIATE_TEST_SUITE_P(Managers, Resident, testing::Values(MemoryManagerKind::Qemm, MemoryManagerKind::Emm386),
                         managerName);

TEST_P(Resident, TheImageStaysInItsBlockWithResidentConfigFilledIn) {
  // Read before the install, which replaces it: IRQ 5 arrives at interrupt 8 + 5 = 0Dh. The value
  // must turn up again in kSavedSbVector below.
  const FarPtr oldSbVector = m.vector(0x0D);
  ASSERT_TRUE(install());
  const uint16_t code = codeSegment();
  // The PSP is 100h bytes long, which is 10h paragraphs, and the image starts right behind it.
  const uint16_t psp = uint16_t(code - 0x10);
  EXPECT_EQ(m.vector(0x08), FarPtr(code, kTimerHookEntry));
  EXPECT_EQ(m.vector(0x21), FarPtr(code, kExecHookEntry));
  EXPECT_EQ(m.vector(0x70), FarPtr(code, kRtcHandlerEntry));
  EXPECT_EQ(m.vector(0x0D), FarPtr(code, kSbIrqHandlerEntry));

  // The block keeps the PSP and the image up to the end of the data block; the environment
  // is released.
  EXPECT_EQ(m.mem().rw(FarPtr(uint16_t(psp - 1), 3)), (0x100 + kResidentEnd + 15) / 16);
  // The word at 2Ch of a PSP is its environment segment. It must be 0 once that block is released,
  // or it would name memory that DOS may give to others.
  EXPECT_EQ(m.mem().rw(FarPtr(psp, 0x2C)), 0);
  // The parts of the image must not overlap: configuration before hash table, stack below data
  // block. The distance must be a multiple of 16 because the data block is addressed through a
  // segment of its own, at offset 0.
  static_assert(cfg::kEnd <= kProgramHashTable.offset && kStackTop <= kDataDistance && kDataDistance % 16 == 0);

  const SegmentView c = config();
  EXPECT_EQ(m.mem().readz(FarPtr(code, cfg::kSignature.offset), 4), "L7QV") << "K7QV plus 1";
  EXPECT_EQ(c.get(cfg::kEmulationActive), 1);
  EXPECT_EQ(c.get(cfg::kMpuPort), 0x330);
  EXPECT_EQ(c.get(cfg::kDispatchHandler1), kEmm386IoHandlerEntry);
  EXPECT_EQ(c.get(cfg::kDispatchPort2), 0x331);
  EXPECT_EQ(c.get(cfg::kDispatchHandler2), kEmm386IoHandlerEntry);
  EXPECT_EQ(c.get(cfg::kSbPort), 0x220);
  EXPECT_EQ(c.get(cfg::kSbIrq), 5);
  EXPECT_EQ(c.get(cfg::kOutputMode), out::OutputMpu);
  EXPECT_EQ(c.get(cfg::kAckSbIrq), 1);
  EXPECT_EQ(c.get(cfg::kSavedSbVector), oldSbVector);
  EXPECT_EQ(c.get(cfg::kQemmInUse), qemm());
  // This is still a real-mode segment under both managers. Under EMM386 the first trapped access
  // replaces it with a selector.
  EXPECT_EQ(c.get(cfg::kDataSegment), dataSegmentOf(code));
  EXPECT_EQ(c.get(kProgramHashTable, 0), 0xEEC5);
  EXPECT_EQ(c.get(kProgramHashTable, 45), 0x703D);
  EXPECT_EQ(c.get(kProgramHashTable, 46), 0x0000);

  const SegmentView d = data();
  EXPECT_TRUE(d.get(mpu::kMode)) << "intelligent mode";
  EXPECT_EQ(d.get(mpu::kTempo), 100);
  EXPECT_EQ(d.get(out::kMpuPort), 0x330);
  EXPECT_EQ(d.get(out::kUntrappedIo), qemm());
  // An assertion that ends the test, since front() on an empty list would be undefined.
  ASSERT_FALSE(midi.messages().empty());
  auto display = out::DisplayMessage();
  auto first = midi.bytes(midi.messages().front());
  EXPECT_EQ(Bytes(first.begin(), first.end()), Bytes(display.begin(), display.end()))
      << "the display message reached the hardware MPU-401 past the traps";
}

TEST_P(Resident, ProgramAccessesToTheTwoPortsAreEmulated) {
  ASSERT_TRUE(install());
  // The install has already sent the display message, so the test counts from here and not from
  // zero.
  const size_t before = midi.messages().size();
  // Bit 7 of the status port is low while a reply byte waits. The two reads of 330h take FEh and
  // 15h, after which the bit is high again.
  m.out(0x331, 0xAC);
  EXPECT_EQ(m.in(0x331) & 0x80, 0);
  EXPECT_EQ(m.in(0x330), 0xFE);
  EXPECT_EQ(m.in(0x330), 0x15);
  EXPECT_NE(m.in(0x331) & 0x80, 0);
  EXPECT_TRUE(hardware->mpu()->uartMode()) << "the command did not reach the hardware";
  m.out(0x331, 0x3F);  // the emulator in UART mode: its bytes go to the hardware
  // Takes the acknowledgement of 3Fh, so that no reply is left over when the note is sent.
  m.in(0x330);
  for (uint8_t b : {0x90, 0x3C, 0x40}) m.out(0x330, b);
  ASSERT_EQ(midi.messages().size(), before + 1);
  auto note = midi.bytes(midi.messages().back());
  EXPECT_EQ(Bytes(note.begin(), note.end()), (Bytes{0x90, 0x3C, 0x40}));
}

// A trap can strike a program at any IN or OUT, so a register that came back changed would corrupt
// it. The values differ from one another so that a swapped or lost register shows.
TEST_P(Resident, TheTrapEntriesGiveBackEveryRegisterButAl) {
  ASSERT_TRUE(install());
  Regs r;
  r.dx = 0x331;
  r.cl = 0x00;
  r.al = 0xFF;
  r.ebx = 0x12345678;
  r.esi = 0x1111;
  r.ds = 0x4444;
  r.ss = 0x5555;
  r.sp = 0x0100;
  r.bp = 0x0200;
  const uint16_t code = codeSegment();
  // The call works on a copy, and r stays as the reference for the comparison at the end.
  Regs out = r;
  if (qemm()) {
    m.farCall(FarPtr(code, kQemmIoCallbackEntry), out);
  } else {
    // The EMM386 entry runs in protected mode, so the call must be made while this object lives,
    // and with selectors instead of segments: 20h for the code and 28h, the next descriptor, for
    // the data.
    pc::Machine::ProtectedMode ring0(m, pc::Emm386::descriptorTable());
    // The selectors EMM386 made for the resident code: the first pair above its own.
    out.ds = out.es = 0x28;
    m.farCall(FarPtr(0x20, kEmm386IoHandlerEntry), out);
    // DS and ES held the selector for the call only. They go back to r's values before the
    // comparison.
    out.ds = r.ds;
    out.es = r.es;
  }
  EXPECT_FALSE(out.cf());
  // BFh is 1011 1111b: bit 7 high for nothing to read, bit 6 low for ready to take a byte. AL went
  // in as FFh, so the entry must have set it.
  EXPECT_EQ(out.al, 0xBF) << "status: ready, nothing to read";
  // AL carries the result, so it is levelled out here to let the whole of EAX be compared.
  out.al = r.al;
  out.flags = r.flags;
  EXPECT_EQ(std::tie(out.eax, out.ebx, out.ecx, out.edx, out.esi, out.edi, out.ebp, out.esp, out.ds, out.ss),
            std::tie(r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.esp, r.ds, r.ss));
}

TEST_P(Resident, TheClockInterruptTicksTheEmulatorAndLetsTheNextOneIn) {
  ASSERT_TRUE(install());
  auto& cmos = bios->cmos();
  EXPECT_NE(cmos.readRegister(0x0B) & 0x40, 0) << "periodic interrupt on";
  // Rate 4 divides the 32768 Hz base by 2 to the power of 3, which gives 4096.
  EXPECT_EQ(cmos.readRegister(0x0A) & 0x0F, 4) << "4096 a second";
  EXPECT_EQ(m.mem().rb(0x4A0), 1) << "the BIOS's wait flag claims the clock";
  EXPECT_NE(m.in(0xA1) & 0x01, 0) << "IRQ 8 masked until a program gets it";

  // The delay falls by one at each tick, so it serves here as a tick counter.
  data().set(out::kSysexDelay, 1000);
  // A millisecond holds about four periods, yet the mask must keep them all out.
  m.clock().advanceBy(pc::kMillisecond);
  m.boundary();
  EXPECT_EQ(data().get(out::kSysexDelay), 1000) << "masked: no tick";
  m.out(0xA1, uint8_t(m.in(0xA1) & ~0x01));
  EXPECT_EQ(data().get(out::kSysexDelay), 999) << "the tick that was waiting";
  // This jump spans some 409 periods without the handler running in between, so they merge into a
  // single interrupt.
  m.clock().advanceBy(100 * pc::kMillisecond);
  m.boundary();
  EXPECT_EQ(data().get(out::kSysexDelay), 998) << "one tick: the clock waited for its register C to be read";
  // Small steps let the handler run between periods. 10 ms at 4096 a second make 40.96 ticks, and
  // the tolerance covers where in a period the loop starts and stops.
  const pc::Nanos start = m.clock().now();
  while (m.clock().now() - start < 10 * pc::kMillisecond) m.idle();
  EXPECT_NEAR(998 - data().get(out::kSysexDelay), 41, 2) << "4096 ticks a second";
  EXPECT_EQ(config().get(cfg::kEmulationActive), 1);
  // IRQ 8 comes through the slave and the master's cascade line, so both controllers need an end
  // of interrupt. A bit left in either would block later interrupts.
  EXPECT_EQ(m.pic().slave().isr(), 0) << "end of interrupt sent";
  EXPECT_EQ(m.pic().master().isr(), 0);
}

TEST_P(Resident, TheTimerHookKeepsTheCascadeLineOpen) {
  ASSERT_TRUE(install());
  const uint32_t ticks = m.mem().rd(0x46C);
  // Bit 2 masks IRQ 2, the cascade line. While it is set no interrupt of the slave gets through,
  // IRQ 8 included, and the emulator's clock would stand still.
  m.out(0x21, uint8_t(m.in(0x21) | 0x04));
  Regs r;
  m.intr(0x08, r);
  EXPECT_EQ(m.in(0x21) & 0x04, 0);
  EXPECT_EQ(m.mem().rd(0x46C), ticks + 1) << "the BIOS's handler ran first";
}

TEST_P(Resident, TheSoundBlasterHandlerAcknowledgesUnlessTheProgramDoes) {
  ASSERT_TRUE(install());
  for (uint8_t ack : {1, 0}) {
    SCOPED_TRACE(int(ack));
    config().set(cfg::kAckSbIrq, ack);
    // Cleared in each round, or the second would pass on the flag left by the first.
    config().set(cfg::kSbIrqSeen, 0);
    m.out(0x22C, 0xF2);  // the DSP raises its interrupt
    EXPECT_EQ(config().get(cfg::kSbIrqSeen), 1);
    EXPECT_EQ(hardware->soundBlaster()->interruptRaised(), ack == 0) << "acknowledged at the DSP";
    EXPECT_EQ(m.pic().master().isr(), 0) << "the controller is free again";
    // Reading this port acknowledges the DSP's interrupt. The round with ack 0 leaves it raised,
    // so the test does here what the program would.
    m.in(0x22E);
  }
}

class UnderQemm : public PellarPc {
 protected:
  void SetUp() override { boot(withManager(MemoryManagerKind::Qemm)); }
};

TEST_F(UnderQemm, OtherTrappedPortsGoToThePreviousCallback) {
  ASSERT_TRUE(install());
  pc::test::RecordingDevice other;
  m.ports().attach(0x332, 0x333, &other);
  Regs r;
  // PELLAR's callback then gets the accesses to 332h too, and has to tell them from its own two
  // ports.
  r.ax = 0x1A09;  // another program traps 332h
  r.dx = 0x332;
  m.farCall(config().get(cfg::kQemmApi), r);
  ASSERT_FALSE(r.cf());
  m.out(0x332, 0x55);
  EXPECT_EQ(m.in(0x332), 0x62) << "QEMM's own callback let it reach the hardware";
  EXPECT_EQ(other.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x332, 0x55}}));
  EXPECT_EQ(data().get(mpu::kQueueUsed), 0) << "the emulator saw nothing";
  // The device is a local object, so the port table must let go of it before the test returns.
  m.ports().detach(&other);
}

class UnderEmm386 : public PellarPc {
 protected:
  void SetUp() override { boot(withManager(MemoryManagerKind::Emm386)); }
  // A selector with its low three bits clear is also the byte offset of its descriptor, so kTable
  // + selector is the descriptor's address.
  static constexpr uint32_t kTable = pc::Emm386::kTableBase;
};

TEST_F(UnderEmm386, AccessesWhileEmulationIsOffReachTheHardware) {
  ASSERT_TRUE(install());
  config().set(cfg::kEmulationActive, 0);
  // inDevice reads the device itself, and the trapped read must give the same value.
  EXPECT_EQ(m.in(0x331), m.ports().inDevice(0x331)) << "the hardware MPU-401's status";
  const size_t before = midi.messages().size();
  m.out(0x330, 0xF8);
  EXPECT_EQ(midi.messages().size(), before + 1) << "straight to the hardware, in UART mode";
  // Accesses passed straight on do not need the data block, so no descriptor is used up for them.
  EXPECT_EQ(config().get(cfg::kDescriptorMade), 0);
}

TEST_F(UnderEmm386, TheFirstTrappedAccessMakesADescriptorForTheDataBlock) {
  ASSERT_TRUE(install());
  // Worked out from the code segment, because kDataSegment holds a selector after the access
  // below.
  const uint16_t dataSeg = dataSegmentOf(codeSegment());
  m.out(0x331, 0xAC);
  ASSERT_EQ(config().get(cfg::kDescriptorMade), 1);
  const uint16_t selector = config().get(cfg::kDataSegment);
  EXPECT_EQ(selector, 0xF8) << "the highest free descriptor";
  pc::SegmentDescriptor desc = pc::SegmentDescriptor::read(m.mem(), kTable + selector);
  EXPECT_EQ(desc.base, uint32_t(dataSeg) << 4);
  // A limit is the last valid offset, hence one less than the size.
  EXPECT_EQ(desc.limit, kDataBlockSize - 1u);
  // 92h is 1001 0010b: present, ring 0, a writable data segment.
  EXPECT_EQ(desc.access, 0x92);
  EXPECT_EQ(desc.flags, 0);
  EXPECT_EQ(m.in(0x330), 0xFE);
  EXPECT_EQ(m.in(0x330), 0x15);
}

TEST_F(UnderEmm386, WithoutAFreeDescriptorAccessesAreSwallowedUntilOneIsFree) {
  ASSERT_TRUE(install());
  // Byte 5 of a descriptor holds the present bit, 80h. The loop starts at 8 to skip the null
  // descriptor and leaves those already in use as they are.
  for (uint32_t at = 8; at < 0x100; at += 8)
    if (!(m.mem().rb(kTable + at + 5) & 0x80)) m.mem().wb(kTable + at + 5, 0x80);  // taken
  m.out(0x331, 0xAC);
  EXPECT_EQ(m.in(0x331), 0xFF) << "AL as EMM386 passed it";
  EXPECT_EQ(config().get(cfg::kDescriptorMade), 0);
  EXPECT_EQ(data().get(mpu::kQueueUsed), 0) << "the command was lost";
  m.mem().wb(kTable + 0xC0 + 5, 0);  // one free again
  // No descriptor was made, so the handler searches again at this access. The command is sent a
  // second time because the first was not kept.
  m.out(0x331, 0xAC);
  EXPECT_EQ(config().get(cfg::kDataSegment), 0xC0);
  EXPECT_EQ(m.in(0x330), 0xFE);
}

// ExecHook's decisions, seen by the programs it starts.
struct Decision {
  // The first three are what ExecHook wrote to ResidentConfig, the last two what the emulator's
  // data block holds. The expected values below follow this order.
  uint8_t ack, hostIrq, versionFix;
  bool clock;  // IRQ 8 unmasked
  bool emulatorIrq, emulatorVersionFix;
  friend bool operator==(const Decision&, const Decision&) = default;
};
// gtest prints both values with this when they differ. The casts keep uint8_t from being written
// as a character.
std::ostream& operator<<(std::ostream& o, const Decision& d) {
  return o << "ack " << int(d.ack) << ", host irq " << int(d.hostIrq) << ", version fix " << int(d.versionFix)
           << ", clock " << d.clock << ", emulator " << d.emulatorIrq << d.emulatorVersionFix;
}

struct ExecCase {
  const char* tail;  // PELLAR's
  const char* path;
  Decision want;
};
std::ostream& operator<<(std::ostream& o, const ExecCase& c) { return o << c.tail << " then " << c.path; }

class ExecHookTest : public PellarPc, public testing::WithParamInterface<ExecCase> {
 protected:
  void SetUp() override {
    // The four programs share one body and differ in name alone, so a difference in what they see
    // comes from the name. Each records the state while it runs, after ExecHook has decided.
    for (const char* name : {"GAME.EXE", "MPU6CI.COM", "SONG6L.EXE", "PLAIN.EXE"})
      addProgram(name, [this](pc::Machine& mm, Regs&, pc::Program&) {
        // Looked up when the program runs. PELLAR is not yet installed when this lambda is made.
        const SegmentView c(mm, codeSegment()), d(mm, dataSegmentOf(codeSegment()));
        seen = {c.get(cfg::kAckSbIrq), c.get(cfg::kProgramHostIrq), c.get(cfg::kProgramVersionFix),
                !(mm.in(0xA1) & 1),    d.get(mpu::kHostIrqEnabled), d.get(mpu::kVersionFix)};
        return 0;
      });
    boot();
  }
  // AX = 4B00h with this path, from scratch memory at 7000h; false when DOS fails it.
  bool start(const std::string& path) {
    pc::Memory& mem = m.mem();
    mem.writez(FarPtr(0x7000, 0), path);
    // An empty command tail: length 0, then the carriage return that ends it.
    mem.wb(FarPtr(0x7000, 0x80), 0);
    mem.wb(FarPtr(0x7000, 0x81), 0x0D);
    // The parameter block: environment segment 0 gives the child a copy of the parent's, and the
    // far pointer behind it leads to the command tail.
    mem.ww(FarPtr(0x7000, 0x100), 0);
    mem.wfar(FarPtr(0x7000, 0x102), FarPtr(0x7000, 0x80));
    Regs r;
    r.ax = 0x4B00;
    r.ds = r.es = 0x7000;
    r.dx = 0;
    r.bx = 0x100;
    m.intr(0x21, r);
    return !r.cf();
  }
  Decision seen{};
};

TEST_P(ExecHookTest, EachProgramStartDecidesByTheHashOfItsFileName) {
  ASSERT_TRUE(install(GetParam().tail));
  ASSERT_TRUE(start(GetParam().path));
  EXPECT_EQ(seen, GetParam().want);
}

// The first three cases spell one file name in different ways and must decide alike: case, drive
// and directory do not count. PLAIN.EXE stands for a program outside the table, which gets the
// clock only when /DELAYSYSEX needs it.
INSTANTIATE_TEST_SUITE_P(
    Programs, ExecHookTest,
    testing::Values(ExecCase{"/MPU:330 /SB:220 /IRQ:5", "Z:\\GAME.EXE", {1, 1, 0, true, true, false}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5", "z:\\game.exe", {1, 1, 0, true, true, false}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5", "Z:GAME.EXE", {1, 1, 0, true, true, false}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5", "Z:\\MPU6CI.COM", {1, 1, 1, true, true, true}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5", "Z:\\SONG6L.EXE", {0, 1, 0, true, true, false}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5", "Z:\\PLAIN.EXE", {1, 0, 0, false, false, false}},
                    ExecCase{"/MPU:330 /SB:220 /IRQ:5 /DELAYSYSEX", "Z:\\PLAIN.EXE", {1, 0, 0, true, false, false}},
                    // No interrupts without a Sound Blaster or with it busy with MIDI; the
                    // clock still runs for the programs of the table, which may poll.
                    ExecCase{"/MPU:330", "Z:\\GAME.EXE", {1, 0, 0, true, false, false}},
                    ExecCase{
                        "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:SBMIDI", "Z:\\MPU6CI.COM", {1, 0, 1, true, false, true}}));

TEST_F(ExecHookTest, OtherDosCallsPassUntouched) {
  ASSERT_TRUE(install());
  // Set to 1 so that the 0 at the end shows a new decision and not the value from the install.
  config().set(cfg::kProgramHostIrq, 1);
  Regs r;
  r.ah = 0x30;
  m.intr(0x21, r);
  EXPECT_EQ(r.al, 6) << "DOS answered";
  EXPECT_FALSE(start("Z:\\NOSUCH.EXE"));  // fails, but is a program start all the same
  EXPECT_EQ(config().get(cfg::kProgramHostIrq), 0);
}

// Load without executing (4B01h) and load overlay (4B03h) start no program: PELLAR passes
// them on as they came and decides nothing, even for a program of its table.
TEST_F(ExecHookTest, LoadAndLoadOverlayPassUntouched) {
  // A handler in front of DOS, under PELLAR, sees each call as the program made it.
  std::vector<Regs> reached;
  // Inside this test the name hides the fixture's own dos. It is the vector from before both
  // hooks, so calls through it bypass them.
  const FarPtr dos = m.vector(0x21);
  // Must be in place before the install, so that PELLAR takes it as the previous handler. It
  // copies the registers first, because DOS changes them.
  m.setVector(0x21, m.placeEntry(FarPtr(0xD000, 0), [&](Regs& r) {
    reached.push_back(r);
    m.callInterrupt(dos, r);
  }));
  ASSERT_TRUE(install());
  m.mem().writez(FarPtr(0x7000, 0), "Z:\\GAME.EXE");
  m.mem().ww(FarPtr(0x7000, 0x100), 0x8000);  // 4B03h: load segment and relocation factor
  m.mem().ww(FarPtr(0x7000, 0x102), 0x8000);
  for (uint16_t ax : {0x4B01, 0x4B03}) {
    SCOPED_TRACE(testing::Message() << std::hex << ax);
    // GAME.EXE would turn this to 1 and unmask IRQ 8, so both start from the opposite state and a
    // wrong decision shows.
    config().set(cfg::kProgramHostIrq, 0);
    m.out(0xA1, uint8_t(m.in(0xA1) | 0x01));
    // The install and the round before also came through this handler.
    reached.clear();
    Regs r;
    r.ax = ax;
    r.ds = r.es = 0x7000;
    r.dx = 0;
    r.bx = 0x100;
    r.cx = 0x1234;
    r.si = 0x5678;
    r.di = 0x9ABC;
    // The same call made directly to DOS gives the answer to expect, whether DOS succeeds or
    // fails. It does not pass the recording handler, so one call is counted below.
    Regs straight = r;
    m.callInterrupt(dos, straight);
    m.intr(0x21, r);
    ASSERT_EQ(reached.size(), 1u);
    const Regs& passed = reached[0];
    // The full 32-bit registers are compared, so a stray upper half would show as well.
    EXPECT_EQ(passed.eax, uint32_t(ax));
    EXPECT_EQ(passed.ebx, 0x100u);
    EXPECT_EQ(passed.ecx, 0x1234u);
    EXPECT_EQ(passed.edx, 0u);
    EXPECT_EQ(passed.esi, 0x5678u);
    EXPECT_EQ(passed.edi, 0x9ABCu);
    EXPECT_EQ(passed.ds, 0x7000);
    EXPECT_EQ(passed.es, 0x7000);
    EXPECT_EQ(r.cf(), straight.cf()) << "DOS's answer comes back";
    EXPECT_EQ(r.ax, straight.ax);
    EXPECT_EQ(config().get(cfg::kProgramHostIrq), 0) << "no decision for the program named";
    EXPECT_TRUE(m.in(0xA1) & 0x01) << "the clock stays off";
    EXPECT_FALSE(data().get(mpu::kHostIrqEnabled));
  }
}

// The resident table holds hashes and not names, so these fixed values guard it: if NameHash
// changed, GAME.EXE would no longer give F1F6h and stored entries would stop matching their
// programs.
TEST(NameHash, IsTheSameForBothCases) {
  EXPECT_EQ(NameHash("abc"), 0xFC42);
  EXPECT_EQ(NameHash("ABC"), 0xFC42);
  EXPECT_EQ(NameHash("GAME.EXE"), 0xF1F6);
  EXPECT_EQ(NameHash("game.exe"), 0xF1F6);
  EXPECT_EQ(NameHash(""), 0);
}

}  // namespace
}  // namespace pellar::test

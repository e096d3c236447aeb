// PELLAR's installer run as DOS runs it: the command line and its four-character window, the
// messages of each finding, the memory managers it accepts, the already-resident check and a
// refused trap installation.
#include "emulator/installer/messages.h"
#include "emulator/installer/options.h"
#include "emulator/output/output_state.h"
#include "emulator/resident/resident_layout.h"
#include "platform/memmgr/manager_device.h"
#include "tests/emulator/pellar_pc.h"

namespace pellar::test {
namespace {

using pc::FarPtr;
using pc::MemoryManagerKind;
using pc::Regs;

// The banner lines carry their own CR LF, so plain concatenation gives the exact console text that
// the runs below compare against.
std::string banner() {
  std::string s;
  for (const char* line : text::kBanner) s += line;
  return s;
}
std::string usage() {
  std::string s;
  for (const char* line : text::kUsage) s += line;
  return s;
}

// 42 columns are two border characters and 40 inside; the 2 added is the CR LF that ends each
// string. In the literals below, a hex escape swallows every hex digit that follows, so the
// character after it must not be one: the P in "\xB3Pellar" ends the escape.
TEST(Banner, IsABoxOf42ColumnsWithTheProgramsName) {
  for (const char* line : text::kBanner) EXPECT_EQ(std::string(line).size(), 42u + 2) << line;
  EXPECT_EQ(std::string(text::kBanner[1]), "\xB3Pellar 1.91 \xFE Software MPU-401 Emulator \xB3\r\n");
  EXPECT_EQ(std::string(text::kBanner[2]), "\xB3" + std::string(40, ' ') + "\xB3\r\n");
  EXPECT_EQ(std::string(text::kBanner[0]), "\xDA" + std::string(40, '\xC4') + "\xBF\r\n");
  EXPECT_EQ(std::string(text::kBanner[5]), "\xC0" + std::string(40, '\xC4') + "\xD9\r\n");
}

struct ScanCase {
  const char* tail;
  // Filled by position: MPU-401 port, Sound Blaster port, IRQ, serial port, output mode, SysEx
  // delays, RA-50. Members left out keep the defaults of Options, so {0x300, 0, 7} expects port
  // 300h, no Sound Blaster and IRQ 7.
  Options want;
  // The COM numbers handed to the serial callback, in order of the calls.
  std::vector<int> serialCalls;
};

TEST(ScanOptions, AWindowOfFourCharactersFindsTheKeys) {
  // Four characters decide a key, so "/DEL" and "/RA5" set the same flags as the full words. A
  // later /OUTPUT changes the mode but does not erase the serial port an earlier one stored: COM1
  // followed by SBMIDI still expects 2F8h in the result.
  const ScanCase cases[] = {
      {"/MPU:330 /SB:220 /IRQ:5", {0x330, 0x220, 5}, {}},
      {"/mpu:33a /sb:2a0 /irq:10", {0x33A, 0x2A0, 10}, {}},
      {"/Mpu:330 /Sb:220 /Irq:5", {}, {}},     // mixed case is no key
      {"XMPU:300 -IRQ:7", {0x300, 0, 7}, {}},  // the slash is not looked at
      {"/MPU:220 /MPU:330", {0x330}, {}},      // the last one counts
      {"/MPU:33", {}, {}},                     // too short for a value
      {"/MPU:3G0", {0}, {}},                   // not a hexadecimal number
      {"/IRQ:1", {0, 0, 1}, {}},
      {"/IRQ:x5", {}, {}},
      {"/IRQ:11/SB:240", {0, 0x240, 11}, {}},
      {"/OUTPUT:COM2", {0, 0, 0, 0x2F8, out::OutputSerial}, {2}},
      {"/OUTPUT:COM5", {}, {}},
      {"/OUTPUT:COM1 /OUTPUT:SBMIDI", {0, 0, 0, 0x2F8, out::OutputSbMidi}, {1}},
      {"/output:sbmidi /delaysysex /ra50", {0, 0, 0, 0, out::OutputSbMidi, true, true}, {}},
      {"/DEL /RA5", {0, 0, 0, 0, 0, true, true}, {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.tail);
    std::vector<int> calls;
    // The callback answers 2F8h whatever number it is asked for, which is why the COM1 row also
    // expects 2F8h. It records the number so that the rows can tell COM1 from COM2.
    Options o = ScanOptions(c.tail, [&](int n) {
      calls.push_back(n);
      return uint16_t(0x2F8);
    });
    EXPECT_EQ(o.mpuPort, c.want.mpuPort);
    EXPECT_EQ(o.sbPort, c.want.sbPort);
    EXPECT_EQ(o.irq, c.want.irq);
    EXPECT_EQ(o.serialPort, c.want.serialPort);
    EXPECT_EQ(o.outputMode, c.want.outputMode);
    EXPECT_EQ(o.sysexDelays, c.want.sysexDelays);
    EXPECT_EQ(o.ra50, c.want.ra50);
    // An empty list matters as much as a filled one: COM5 must be turned away before the callback
    // is reached.
    EXPECT_EQ(calls, c.serialCalls);
  }
}

// One run of PELLAR on a fresh PC.
struct RunCase {
  const char* tail;
  int exitCode;
  // Compared whole, so the order of the messages counts as well as their wording.
  std::string output;  // after the banner
  pc::HardwareConfig hardware = {};
};
// GoogleTest prints a parameter through this operator, so a failing row is named by its command
// line.
std::ostream& operator<<(std::ostream& o, const RunCase& c) { return o << '"' << c.tail << '"'; }

// Replaces only the Sound Blaster and leaves the rest of the default PC. The default DSP version,
// 4.5, is printed as 4.05, the minor number padded to two digits.
pc::HardwareConfig sbAt(uint16_t port, uint8_t irq, uint8_t major = 4, uint8_t minor = 5) {
  pc::HardwareConfig h;
  h.soundBlaster = pc::SoundBlasterConfig{port, irq, major, minor};
  return h;
}
pc::HardwareConfig noMpu() {
  pc::HardwareConfig h;
  h.mpuPort.reset();
  return h;
}

const std::string kMpu = "\xFB MPU-401 detected at port 330\r\n";
// The IRQ is padded to two columns: a one-digit number is followed by a space, while IRQ 10 and 11
// are not.
const std::string kSb5 = "\xFB Sound Blaster (DSP 4.05) detected at port 220 IRQ 5 \r\n";
const std::string kActive = "\r\n\x0E Pellar active at port 330\r\n";
const std::string kActive5 = "\r\n\x0E Pellar active at port 330 IRQ 5 \r\n";
const std::string kNoIrqs = "i MPU-401 interrupts disabled\r\n";

class Run : public PellarPc, public testing::WithParamInterface<RunCase> {
 protected:
  void SetUp() override { boot(GetParam().hardware); }
};

// The vectors of the 16 hardware interrupts, IRQ 0 to 15.
std::vector<FarPtr> irqVectors(const pc::Machine& m) {
  std::vector<FarPtr> v;
  // The first controller's lines use vectors 08h to 0Fh, the second's 70h to 77h: IRQ 5 is 0Dh and
  // IRQ 10 is 72h.
  for (int irq = 0; irq < 16; ++irq) v.push_back(m.vector(uint8_t(irq < 8 ? 0x08 + irq : 0x70 + irq - 8)));
  return v;
}

TEST_P(Run, PrintsEachFindingAndGoesResidentOrNot) {
  const RunCase& c = GetParam();
  // The vectors and the largest free block must be read before the run, as they are the state a
  // refused installation has to restore.
  const FarPtr int21 = m.vector(0x21);
  const std::vector<FarPtr> irqs = irqVectors(m);
  const uint16_t free = largestFree(m);
  EXPECT_EQ(pellar(c.tail), c.exitCode);
  EXPECT_EQ(console, banner() + c.output);
  if (c.exitCode == 0) {
    // A successful run leaves INT 21h pointing into the resident copy, at its hook for program
    // starts.
    EXPECT_EQ(m.vector(0x21), FarPtr(codeSegment(), kExecHookEntry));
  } else {
    EXPECT_EQ(m.vector(0x21), int21) << "nothing stays resident";
    EXPECT_EQ(irqVectors(m), irqs) << "the interrupt test's vector put back";
    EXPECT_EQ(largestFree(m), free);
  }
}

// The rows separate three outcomes. A missing or unacceptable MPU port (360h, 210h) gives the
// usage text. An unacceptable Sound Blaster setting (2A0h, IRQ 12) is passed over and PELLAR loads
// without interrupts. Acceptable settings that the hardware does not answer, such as IRQ 7 on a
// card set to IRQ 5, stop with an error. With serial or SB-MIDI output the MPU-401 line is absent,
// since the output device is checked in its place.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Run,
    testing::Values(
        RunCase{"", 1, usage()}, RunCase{"/MPU:330", 0, kMpu + kActive},
        RunCase{"/mpu:330 /sb:220 /irq:5", 0, kMpu + kSb5 + kActive5}, RunCase{"/Mpu:330 /SB:220 /IRQ:5", 1, usage()},
        RunCase{"/MPU:360", 1, usage()}, RunCase{"/MPU:210", 1, usage()},
        RunCase{"/MPU:330 /SB:2A0 /IRQ:5", 0, kMpu + kActive}, RunCase{"/MPU:330 /SB:220 /IRQ:12", 0, kMpu + kActive},
        RunCase{"/MPU:330 /SB:240 /IRQ:10", 0,
                kMpu + "\xFB Sound Blaster (DSP 3.02) detected at port 240 IRQ 10\r\n" +
                    "\r\n\x0E Pellar active at port 330 IRQ 10\r\n",
                sbAt(0x240, 10, 3, 2)},
        RunCase{"/MPU:330 /SB:220 /IRQ:11", 0,
                kMpu + "\xFB Sound Blaster (DSP 4.05) detected at port 220 IRQ 11\r\n" +
                    "\r\n\x0E Pellar active at port 330 IRQ 11\r\n",
                sbAt(0x220, 11)},
        RunCase{"/MPU:330 /SB:220 /IRQ:2", 0,
                kMpu + "\xFB Sound Blaster (DSP 4.05) detected at port 220 IRQ 2 \r\n" +
                    "\r\n\x0E Pellar active at port 330 IRQ 2 \r\n",
                sbAt(0x220, 2)},
        RunCase{"/MPU:330 /SB:220 /IRQ:7", 1, kMpu + "! Error: Sound Blaster not detected at port 220 IRQ 7 \r\n"},
        RunCase{"/MPU:330 /OUTPUT:COM3", 1, "! Error: Serial interface not detected\r\n"},
        RunCase{"/MPU:330 /OUTPUT:COM2", 0, "\xFB Serial interface detected at port 2F8\r\n" + kNoIrqs + kActive},
        RunCase{"/MPU:330 /SB:220 /IRQ:5 /OUTPUT:COM1", 0,
                "\xFB Serial interface detected at port 3F8\r\n" + kSb5 + kActive5},
        RunCase{"/MPU:330 /SB:220 /IRQ:5 /OUTPUT:SBMIDI", 0, kSb5 + "i SB-MIDI mode enabled\r\n" + kNoIrqs + kActive},
        RunCase{"/MPU:330 /OUTPUT:SBMIDI", 1, "! Error: SB-MIDI mode needs a Sound Blaster (/SB:nnn /IRQ:nn)\r\n"},
        RunCase{"/MPU:330 /DELAYSYSEX /RA50", 0,
                kMpu + "i SYSEX delays enabled\r\ni Simulated \"All Notes Off\" enabled\r\n" + kActive},
        RunCase{"/MPU:330", 1, "! Error: MPU-401 not detected at port 330\r\n", noMpu()}));

// The interrupt test opens the Sound Blaster's line at the interrupt controller and puts its
// mask back as it was, except for IRQ 9, which stays open.
struct MaskCase {
  uint8_t irq;
  bool maskedBefore, maskedAfter;
};
std::ostream& operator<<(std::ostream& o, const MaskCase& c) {
  return o << "IRQ " << int(c.irq) << (c.maskedBefore ? " masked" : " open");
}

class InterruptMasks : public PellarPc, public testing::WithParamInterface<MaskCase> {
 protected:
  void SetUp() override { boot(sbAt(0x220, GetParam().irq)); }
};

TEST_P(InterruptMasks, StayAsTheyWereButIrq9) {
  const MaskCase& c = GetParam();
  // Port 21h holds the mask of IRQ 0 to 7, port A1h that of IRQ 8 to 15. A set bit masks the line,
  // so IRQ 9 is bit 1 (02h) at A1h.
  const uint16_t port = c.irq < 8 ? 0x21 : 0xA1;
  const uint8_t bit = uint8_t(1u << (c.irq & 7));
  m.out(port, uint8_t(c.maskedBefore ? m.in(port) | bit : m.in(port) & ~bit));
  // The tested line and, on the second controller, IRQ 8 are left out of the comparison, because
  // installing may change both.
  const uint8_t others = uint8_t(m.in(port) & ~bit & ~(port == 0xA1 ? 0x01 : 0x00));  // IRQ 8 is the clock's
  ASSERT_TRUE(install("/MPU:330 /SB:220 /IRQ:" + std::to_string(c.irq)));
  EXPECT_EQ(bool(m.in(port)&bit), c.maskedAfter);
  EXPECT_EQ(m.in(port) & ~bit & ~(port == 0xA1 ? 0x01 : 0x00), others) << "the other lines untouched";
}

// Both IRQ 9 rows expect an open line afterwards; the other lines must end as they began, whether
// masked or open.
INSTANTIATE_TEST_SUITE_P(Lines, InterruptMasks,
                         testing::Values(MaskCase{5, true, true}, MaskCase{5, false, false}, MaskCase{7, true, true},
                                         MaskCase{9, true, false}, MaskCase{9, false, false}, MaskCase{10, true, true},
                                         MaskCase{11, true, true}, MaskCase{11, false, false}));

struct ManagerCase {
  const char* what;
  pc::MemoryManagerConfig manager;
  bool accepted;
};
std::ostream& operator<<(std::ostream& o, const ManagerCase& c) { return o << c.what; }

class Managers : public PellarPc, public testing::WithParamInterface<ManagerCase> {
 protected:
  void SetUp() override {
    pc::HardwareConfig h;
    h.memoryManager = GetParam().manager;
    boot(h);
  }
};

TEST_P(Managers, NeedQemm703OrEmm386446) {
  EXPECT_EQ(pellar("/MPU:330"), GetParam().accepted ? 0 : 1);
  // The message must appear exactly when the manager is refused, so an accepted row fails if it is
  // printed.
  EXPECT_EQ(console.find("! Error: EMM386 4.46+ or QEMM 7.03+ not detected\r\n") != std::string::npos,
            !GetParam().accepted)
      << console;
}

// The rows sit on both sides of each limit. EMM386 5.00 and QEMM 8.03 show that the major number
// is compared first: minor 0 is below 46, yet 5.00 passes.
INSTANTIATE_TEST_SUITE_P(Versions, Managers,
                         testing::Values(ManagerCase{"none", {MemoryManagerKind::None}, false},
                                         ManagerCase{"QEMM 7.03", {MemoryManagerKind::Qemm, 7, 3}, true},
                                         ManagerCase{"QEMM 7.02", {MemoryManagerKind::Qemm, 7, 2}, false},
                                         ManagerCase{"QEMM 6.00", {MemoryManagerKind::Qemm, 6, 0}, false},
                                         ManagerCase{"QEMM 8.03", {MemoryManagerKind::Qemm, 8, 3}, true},
                                         ManagerCase{"EMM386 4.45", {MemoryManagerKind::Emm386, 4, 45}, false},
                                         ManagerCase{"EMM386 4.46", {MemoryManagerKind::Emm386, 4, 46}, true},
                                         ManagerCase{"EMM386 5.00", {MemoryManagerKind::Emm386, 5, 0}, true},
                                         ManagerCase{"EMM386 NOEMS", {MemoryManagerKind::Emm386, 4, 49, true}, true}));

class Installing : public PellarPc {
 protected:
  // A device EMMXXXX0 that answers the version request with 4.49.
  void addEmm386Device() {
    Regs r;
    // INT 21h function 52h returns DOS's list of lists in ES:BX; the NUL device header, where the
    // device chain starts, lies 22h bytes into it. DOS must therefore be booted before this is
    // called.
    r.ah = 0x52;
    m.intr(0x21, r);
    emm386 = std::make_unique<pc::ManagerDevice>(m, FarPtr(0x7000, 0), FarPtr(r.es, uint16_t(r.bx + 0x22)), "EMMXXXX0",
                                                 0, [this](FarPtr buffer, uint16_t) -> std::optional<uint16_t> {
                                                   m.mem().wb(buffer, 4);
                                                   m.mem().wb(buffer + 1, 49);
                                                   return 2;
                                                 });
  }
  void TearDown() override {
    // The device goes before the base class takes down the PC it was built on.
    emm386.reset();
    PellarPc::TearDown();
  }
  std::unique_ptr<pc::ManagerDevice> emm386;
};

// Once QEMM is found its version settles the matter: 7.02 is refused although the device reports
// an acceptable 4.49.
TEST_F(Installing, AnOldQemmIsRefusedEvenWithEmm386Present) {
  boot(withManager(MemoryManagerKind::Qemm, 7, 2));
  addEmm386Device();
  EXPECT_EQ(pellar("/MPU:330"), 1);
  EXPECT_NE(console.find("! Error: EMM386 4.46+ or QEMM 7.03+ not detected"), std::string::npos);
}

// The version check passes on the device's answer alone, so the run gets as far as the trap
// installation and fails there.
TEST_F(Installing, Emm386sDeviceAloneWouldDo) {
  boot(withManager(MemoryManagerKind::None));
  addEmm386Device();
  EXPECT_EQ(pellar("/MPU:330"), 1);
  EXPECT_EQ(console.find("! Error: EMM386 4.46+"), std::string::npos);
  EXPECT_NE(console.find("! Error: Port trap failed"), std::string::npos) << "no EMM386 behind the device";
}

TEST_F(Installing, ASecondRunFindsTheFirstCopy) {
  boot();
  ASSERT_TRUE(install());
  const uint16_t free = largestFree(m);
  EXPECT_EQ(pellar("/MPU:330 /SB:220 /IRQ:5"), 1);
  // No detection line comes before the error, so the resident check precedes any hardware test.
  EXPECT_EQ(console, banner() + "! Error: Pellar is already loaded\r\n");
  EXPECT_EQ(largestFree(m), free);
}

TEST_F(Installing, ARefusedTrapResetsTheHardwareAndLeavesNothingBehind) {
  boot(withManager(MemoryManagerKind::Emm386));
  // Another program has trapped the MPU-401's ports already.
  m.placeEntry(FarPtr(0x7000, 0x10), [](Regs& r) { r.setCf(true); });
  m.mem().ww(FarPtr(0x7000, 0), 0x330);
  m.mem().ww(FarPtr(0x7000, 2), 0x10);
  Regs r;
  r.ax = 0x4A15;
  r.cx = 1;
  r.ds = 0x7000;
  r.si = 0;
  // The port range packed in one register: first port 330h in the low word, last port 331h in the
  // high word.
  r.edx = 0x03310330;
  r.di = 0x20;
  m.intr(0x2F, r);
  // Without this claim in place the installer's own trap would succeed and the test would prove
  // nothing.
  ASSERT_FALSE(r.cf());
  // Vector 0Dh belongs to IRQ 5, the Sound Blaster's line in this run.
  const FarPtr int21 = m.vector(0x21), sbVector = m.vector(0x0D);
  EXPECT_EQ(pellar("/MPU:330 /SB:220 /IRQ:5"), 1);
  // Both devices are detected before the trap fails, so there is hardware state to undo: UART mode
  // and the interrupt vector.
  EXPECT_EQ(console, banner() + kMpu + kSb5 + "! Error: Port trap failed. Please submit a bug report\r\n");
  EXPECT_FALSE(hardware->mpu()->uartMode()) << "taken out of UART mode";
  EXPECT_EQ(m.vector(0x0D), sbVector) << "the Sound Blaster's vector put back";
  EXPECT_EQ(m.vector(0x21), int21);
}

}  // namespace
}  // namespace pellar::test

// The character device chain: built-in devices reached from NUL in the list of lists, a
// device a program links in behind NUL, opened by name and called through its strategy and
// interrupt routines for IOCTL; NUL and CON through handles.
#include <vector>

#include "platform/dos/devices.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

using namespace pc::dosdev;

class Devices : public FilesFixture {
 protected:
  FarPtr listOfLists() {
    Regs r = call(0x5200);
    return FarPtr(r.es, r.bx);
  }
  std::string nameAt(FarPtr header) {
    std::string n;
    for (uint16_t i = 0; i < 8; ++i) n += char(m.mem().rb(header + uint16_t(kHdrName + i)));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
  }
  std::vector<std::string> chainNames() {
    std::vector<std::string> names;
    FarPtr p = listOfLists() + 0x22;
    while (p.off != 0xFFFF && names.size() < 50) {
      names.push_back(nameAt(p));
      p = m.mem().rfar(p);
    }
    return names;
  }
  void typeLine(std::string_view text) {
    for (char ch : text) bios->keyboard().type({uint16_t(0x1000 | uint8_t(ch)), 0});
    bios->keyboard().type({0x1C0D, 0});
  }
};

// A character device with IOCTL support, as a CD-ROM driver is: its routines are entry stubs
// in its own memory, the strategy keeps ES:BX, the interrupt routine serves the request.
class TestDevice {
 public:
  static constexpr uint16_t kSeg = 0x8800;
  explicit TestDevice(Machine& m) : m_(m) {
    Memory& mem = m.mem();
    FarPtr header(kSeg, 0);
    mem.ww(header + kHdrAttribute, kAttrCharacter | kAttrIoctl | kAttrOpenClose);
    m.placeEntry(FarPtr(kSeg, 0x20), [this](Regs& r) {
      calls.push_back("strategy");
      request = FarPtr(r.es, r.bx);
    });
    m.placeEntry(FarPtr(kSeg, 0x30), [this](Regs&) { serve(); });
    mem.ww(header + kHdrStrategy, 0x20);
    mem.ww(header + kHdrInterrupt, 0x30);
    const char name[] = "TROV-ELL";
    for (uint16_t i = 0; i < 8; ++i) mem.wb(header + uint16_t(kHdrName + i), uint8_t(name[i]));
  }
  void linkBehind(FarPtr nul) {
    m_.mem().wfar(FarPtr(kSeg, 0), m_.mem().rfar(nul));
    m_.mem().wfar(nul, FarPtr(kSeg, 0));
  }
  void serve() {
    Memory& mem = m_.mem();
    uint8_t command = mem.rb(request + kReqCommand);
    calls.push_back("interrupt " + std::to_string(command));
    FarPtr buffer = mem.rfar(request + kReqTransfer);
    uint16_t count = mem.rw(request + kReqCount);
    uint16_t status = kStatusDone;
    if (command == kCmdIoctlInput && !failIoctl) {
      const char reply[] = "\x0A\x01\x02";  // e.g. a "device status" answer
      uint16_t n = std::min<uint16_t>(count, 3);
      for (uint16_t i = 0; i < n; ++i) mem.wb(buffer + i, uint8_t(reply[i]));
      mem.ww(request + kReqCount, n);
    } else if (command == kCmdOpen || command == kCmdClose) {
    } else if (command == kCmdIoctlOutput) {
      for (uint16_t i = 0; i < count; ++i) received += char(mem.rb(buffer + i));
    } else {
      status = kStatusError | kStatusDone | kErrUnknownCommand;
    }
    mem.ww(request + kReqStatus, status);
  }

  std::vector<std::string> calls;
  FarPtr request;
  std::string received;
  bool failIoctl = false;

 private:
  Machine& m_;
};

TEST_F(Devices, ChainFromNulHoldsTheBuiltInDevices) {
  auto names = chainNames();
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(names[0], "NUL");
  for (const char* n : {"CON", "AUX", "PRN", "CLOCK$", "COM1", "LPT1"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  FarPtr lol = listOfLists();
  EXPECT_EQ(nameAt(m.mem().rfar(lol + 0x08)), "CLOCK$");
  EXPECT_EQ(nameAt(m.mem().rfar(lol + 0x0C)), "CON");
  EXPECT_EQ(m.mem().rb(lol + 0x21), 26);  // LASTDRIVE
  EXPECT_EQ(m.mem().rw(lol + 0x22 + kHdrAttribute) & (kAttrCharacter | kAttrNul), kAttrCharacter | kAttrNul);
}

TEST_F(Devices, WhatAProgramChangesInTheBuiltInHeadersIsWhatNamesFind) {
  // A device name opens the device and is found by a search; a file name opens nothing here.
  auto isDevice = [&](const char* name) {
    Regs in;
    in.cx = 0;
    Regs found = callPath(0x4E00, name, in);
    int h = open(name);
    if (h >= 0) close(h);
    EXPECT_EQ(h >= 0, !found.cf()) << name;
    return h >= 0;
  };
  EXPECT_TRUE(isDevice("AUX"));
  EXPECT_TRUE(isDevice("com1.txt"));
  EXPECT_FALSE(isDevice("XYZ"));
  // AUX renamed in memory, and COM1 taken out of the chain (its predecessor skips it).
  auto find = [&](const char* name, FarPtr* before = nullptr) {
    FarPtr p = listOfLists() + 0x22;
    for (; p.off != 0xFFFF && nameAt(p) != name; p = m.mem().rfar(p))
      if (before) *before = p;
    return p;
  };
  auto rename = [&](FarPtr header, const char* padded) {
    for (uint16_t i = 0; i < 8; ++i) m.mem().wb(header + uint16_t(kHdrName + i), uint8_t(padded[i]));
  };
  FarPtr aux = find("AUX"), before;
  FarPtr com1 = find("COM1", &before);
  ASSERT_EQ(nameAt(aux), "AUX");
  ASSERT_EQ(nameAt(com1), "COM1");
  rename(aux, "xyz     ");
  m.mem().wfar(before, m.mem().rfar(com1));
  EXPECT_TRUE(isDevice("XYZ"));
  EXPECT_FALSE(isDevice("AUX"));
  EXPECT_FALSE(isDevice("COM1"));
  EXPECT_TRUE(isDevice("LPT1"));
  // Both put back as they were.
  m.mem().wfar(before, com1);
  rename(aux, "AUX     ");
  EXPECT_TRUE(isDevice("COM1"));
  EXPECT_TRUE(isDevice("AUX"));
  EXPECT_FALSE(isDevice("XYZ"));
}

TEST_F(Devices, LinkedDeviceOpensByNameAndTakesIoctlThroughItsRoutines) {
  TestDevice dev(m);
  dev.linkBehind(listOfLists() + 0x22);
  std::filesystem::create_directory(c.path() / "DEV");
  EXPECT_EQ(open("C:\\NODIR\\TROV-ELL"), -3);
  int h = open("c:\\dev\\trov-ell.xyz", 0xC0);
  ASSERT_GE(h, 0);
  Regs in;
  in.bx = uint16_t(h);
  Regs info = call(0x4400, in);
  EXPECT_EQ(info.dx & 0x4080, 0x4080);  // a device that takes IOCTL

  in.cx = 5;
  in.ds = kBufferSeg;
  in.dx = 0x10;
  Regs r = call(0x4402, in);
  ASSERT_EQ(err(r), 0);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(m.mem().rb(FarPtr(kBufferSeg, 0x10)), 0x0A);
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"strategy", "interrupt 13", "strategy", "interrupt 3"}));
  EXPECT_EQ(m.mem().rb(dev.request + kReqLength) >= 0x14, true);

  m.mem().writez(FarPtr(kBufferSeg, 0x40), "go");
  in.cx = 2;
  in.dx = 0x40;
  EXPECT_EQ(err(call(0x4403, in)), 0);
  EXPECT_EQ(dev.received, "go");

  // An error in the status word comes back as DOS error 13h + the device's code.
  dev.failIoctl = true;
  in.dx = 0x10;
  Regs bad = call(0x4402, in);
  EXPECT_TRUE(bad.cf());
  EXPECT_EQ(bad.ax, 0x13 + kErrUnknownCommand);

  // The last close of the device is told to it.
  dev.calls.clear();
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"strategy", "interrupt 14"}));
}

TEST_F(Devices, IoctlNeedsADeviceThatTakesIt) {
  writeFile("F.TXT", "x");
  int f = open("F.TXT");
  Regs in;
  in.bx = uint16_t(f);
  EXPECT_EQ(call(0x4400, in).dx & 0x80, 0);  // a file
  EXPECT_EQ(err(call(0x4402, in)), 1);
  in.bx = 1;  // CON
  EXPECT_EQ(call(0x4400, in).dx & 0x83, 0x83);
  EXPECT_EQ(err(call(0x4402, in)), 1);
}

TEST_F(Devices, NulSwallowsOutputAndReadsAsEndOfFile) {
  for (const char* name : {"NUL", "nul.txt", "\\NUL", "C:NUL"}) {
    int h = open(name, 2);
    ASSERT_GE(h, 0) << name;
    EXPECT_EQ(write(h, "lost").ax, 4);
    EXPECT_EQ(read(h, 10), "");
    EXPECT_EQ(close(h), 0);
  }
  EXPECT_GE(create("NUL"), 0);  // create on a device name opens the device
  EXPECT_FALSE(std::filesystem::exists(c.path() / "NUL"));

  // A program that points NUL's header at routines of its own gets the writes through them.
  FarPtr nul = listOfLists() + 0x22;
  FarPtr request;
  int served = 0;
  m.placeEntry(FarPtr(nul.seg, 0xF000), [&](Regs& r) { request = FarPtr(r.es, r.bx); });
  m.placeEntry(FarPtr(nul.seg, 0xF008), [&](Regs&) {
    ++served;
    m.mem().ww(request + kReqStatus, kStatusDone);
    m.mem().ww(request + kReqCount, 3);
  });
  m.mem().ww(nul + kHdrStrategy, 0xF000);
  m.mem().ww(nul + kHdrInterrupt, 0xF008);
  int h = open("NUL", 1);
  EXPECT_EQ(write(h, "lost").ax, 3);
  EXPECT_EQ(served, 1);
}

TEST_F(Devices, ConsoleWritesToTheSinkAndReadsALine) {
  EXPECT_EQ(write(1, "hi\r\n").ax, 4);
  EXPECT_EQ(console, "hi\r\n");
  console.clear();
  typeLine("ab\bc");
  EXPECT_EQ(read(0, 2), "ac");         // the line was edited with backspace
  EXPECT_EQ(read(0, 10), "\r\n");      // the rest of the same line
  EXPECT_EQ(console, "ab\b \bc\r\n");  // echoed as typed
}

TEST_F(Devices, CharacterFunctionsUseTheStandardHandles) {
  Regs c;
  c.dl = 'A';
  call(0x0200, c);
  m.mem().writez(FarPtr(kBufferSeg, 0x100), "bc$ignored");
  c.ds = kBufferSeg;
  c.dx = 0x100;
  call(0x0900, c);
  EXPECT_EQ(console, "Abc");

  // 0Ah: a line typed into a buffer of 4 (3 characters and the CR).
  typeLine("xyzw");
  m.mem().wb(FarPtr(kBufferSeg, 0x200), 4);
  c.dx = 0x200;
  call(0x0A00, c);
  EXPECT_EQ(m.mem().rb(FarPtr(kBufferSeg, 0x201)), 3);
  EXPECT_EQ(m.mem().readz(FarPtr(kBufferSeg, 0x202), 4), "xyz\r");

  // With standard output redirected to a file, 09h writes into the file.
  int f = create("OUT.TXT");
  Regs dup;
  dup.bx = uint16_t(f);
  dup.cx = 1;
  ASSERT_EQ(err(call(0x4600, dup)), 0);
  console.clear();
  c.dx = 0x100;
  call(0x0900, c);
  EXPECT_EQ(console, "");
  close(1);
  close(f);
  EXPECT_EQ(hostFile("OUT.TXT"), "bc");
}

TEST(DevicesConsole, WithoutASinkConsoleOutputGoesThroughTheBiosTeletype) {
  TempDir dir;
  Machine m;
  Bios bios(m);
  DosConfig config;
  config.drives['C'] = dir.path();
  Dos dos(m, config);
  m.mem().writez(FarPtr(0x9000, 0), "Hi");
  Regs r;
  r.ah = 0x40;
  r.bx = 1;
  r.cx = 2;
  r.ds = 0x9000;
  r.dx = 0;
  m.intr(0x21, r);
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(m.mem().rb(0xB8000), 'H');
  EXPECT_EQ(m.mem().rb(0xB8002), 'i');
}

}  // namespace
}  // namespace pc::test

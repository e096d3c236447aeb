/*
 * Installs the driver: a run reads its switches, builds the resident part above the PSP, adds a
 * unit record for each good image, then moves the result down into the PSP block and stays
 * resident. The steps share the Trovelle state, above all the unit count, which places the next
 * record and later the save buffer. So images are added only after the driver is placed, and the
 * buffer is prepared after the last image.
 */
#include "cdimage/installer.h"

#include <algorithm>
#include <optional>
#include <string>

#include "cdimage/driver.h"
#include "cdimage/messages.h"
#include "cdimage/resident_layout.h"
#include "cdimage/volume_check.h"

namespace trovelle {

using pc::FarPtr;
using pc::Memory;
using pc::Regs;
using namespace pc::dosdev;

namespace {

std::string readCommandTail(const Memory& mem, uint16_t psp) {
  uint8_t count = mem.rb(FarPtr(psp, pc::psp::kCommandTail));
  if (count > 127) count = 127;
  std::string tail;
  for (uint16_t i = 0; i < count; ++i) {
    char c = char(mem.rb(FarPtr(psp, uint16_t(pc::psp::kCommandText + i))));
    if (c == '\r') break;
    tail.push_back(c);
  }
  return tail;
}

// DOS function 30h gives the major version in AL and the minor in AH: 3.00 is turned away, 3.10 (3
// and 10) passes.
bool dosVersionTooOld(Trovelle& t) {
  Regs r;
  r.ah = 0x30;
  r = pc::dosCall(t.m, r);
  return r.al < 3 || (r.al == 3 && r.ah < 10);
}

uint32_t residentLength(const Trovelle& t) { return kFirstUnit + uint32_t(t.units) * kUnitSize + t.sdaSaveBytes; }

std::string rightAligned(uint32_t value, size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Stores the address and size of DOS's swappable data area in the driver and places the save
// buffer behind the last unit record. False when the resident part would not fit in a segment.
bool prepareSaveBuffer(Trovelle& t) {
  Memory& mem = t.m.mem();
  const uint16_t seg = t.buildSeg();
  Regs r;
  r.ax = 0x5D06;
  r = pc::dosCall(t.m, r);
  FarPtr sda(r.ds, r.si);
  // The driver saves whole words, so an odd size is rounded up: 1051 bytes become 526 words and a
  // 1052-byte buffer.
  uint32_t words = (uint32_t(r.cx) + 1) / 2;
  if (r.cf()) {
    // No area to protect: point at the reserved word of the header where it will stay, whose
    // "InDOS" byte is 0.
    sda = FarPtr(uint16_t(t.psp + kPspKept / 16), kHdrReserved);
    words = 0;
  }
  t.sdaSaveBytes = 2 * words;
  // residentLength reads sdaSaveBytes, so that is stored first. The 64 PSP bytes kept below the
  // driver count towards the limit too.
  if (kPspKept + residentLength(t) > 0xFFFF) return false;
  mem.wfar(FarPtr(seg, kVarSda), sda);
  mem.ww(FarPtr(seg, kVarSdaWords), uint16_t(words));
  mem.ww(FarPtr(seg, kVarSaveBuffer), unitOffset(t.units));
  return true;
}

// The volume described at sector 16 of the open image, if it is one.
std::optional<VolumeInfo> readVolumeDescriptor(Trovelle& t, uint16_t handle) {
  // A character device is no image, and reading one (CON) could wait for ever.
  Regs r;
  r.ax = 0x4400;
  r.bx = handle;
  r = pc::dosCall(t.m, r);
  if (r.cf() || (r.dx & pc::dosinfo::kDevice)) return std::nullopt;

  // Moves to byte 32768 (CX = 0, DX = 8000h). A file that ends before the descriptor does shows up
  // as a short read below.
  r = Regs();
  r.ax = 0x4200;
  r.bx = handle;
  r.cx = uint16_t(kDescriptorOffset >> 16);
  r.dx = uint16_t(kDescriptorOffset);
  pc::dosCall(t.m, r);
  // The descriptor overwrites the path buffer, so addImage has to print the path before calling
  // this.
  const FarPtr buffer(t.psp, kPathBuffer);
  r = Regs();
  r.ah = 0x3F;
  r.bx = handle;
  r.cx = kDescriptorBytes;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  r = pc::dosCall(t.m, r);
  if (r.cf() || r.ax < kDescriptorBytes) return std::nullopt;
  return recognizeVolume(t.m.mem().span(buffer.linear(), kDescriptorBytes));
}

void freeEnvironment(Trovelle& t) {
  Memory& mem = t.m.mem();
  FarPtr field(t.psp, pc::psp::kEnvironment);
  uint16_t env = mem.rw(field);
  // Cleared before the block is freed, so that the PSP, which stays resident, does not name memory
  // DOS may hand out again.
  mem.ww(field, 0);
  if (env == 0) return;
  Regs r;
  r.ah = 0x49;
  r.es = env;
  pc::dosCall(t.m, r);
}

[[noreturn]] void stayResident(Trovelle& t) {
  Regs r;
  r.ax = 0x3100;
  r.dx = uint16_t(memoryFigures(t.units, t.sdaSaveBytes).totalBytes / 16);
  pc::dosCall(t.m, r);
  throw pc::MachineFault("TROVELLE: DOS returned from terminate and stay resident");
}

}  // namespace

char unitCharacter(uint16_t unit) { return char('0' + unit); }

int runTrovelle(Trovelle& t) {
  Memory& mem = t.m.mem();
  if (dosVersionTooOld(t)) {
    print(t, text::kDosTooOld);
    return 1;
  }
  t.tail = readCommandTail(mem, t.psp);

  SwitchHit q = findSwitch(t.tail, 'Q');
  if (q.result == SwitchScan::Found) {
    t.quiet = true;
    if (q.letter + 1 < t.tail.size() && (t.tail[q.letter + 1] == 'Q' || t.tail[q.letter + 1] == 'q'))
      t.reallyQuiet = true;
  }
  if (findSwitch(t.tail, 'U').result == SwitchScan::Found) return unloadDriver(t);
  if (!t.quiet) print(t, text::kBanner);
  SwitchScan help = findSwitch(t.tail, '?').result;
  // Anything but NotFound leads here, so a tail without switches gets the help text just as /?
  // does.
  if (help != SwitchScan::NotFound) {
    print(t, text::kHelp);
    return 0;
  }

  placeDriver(t.m, t.buildSeg(), t.psp);
  size_t pos = 0;
  while (auto image = nextImageOption(t.tail, pos)) addImage(t, *image);
  // The order of the tests matters: the buffer goes right behind the last record, so it is
  // prepared only once the units are final.
  if (t.units == 0 || t.installFailed || !prepareSaveBuffer(t)) {
    print(t, text::kNotInstalled);
    return 1;
  }
  if (findSwitch(t.tail, 'V').result == SwitchScan::Found) showMemoryUsage(t);
  linkDriver(t);
  print(t, text::kInstalled);
  freeEnvironment(t);
  stayResident(t);
}

void addImage(Trovelle& t, const ImageOption& image) {
  Memory& mem = t.m.mem();
  const FarPtr name(t.psp, kNameBuffer), path(t.psp, kPathBuffer);
  mem.writez(name, image.name.substr(0, kBufferSize - 1));

  Regs r;
  r.ah = 0x60;
  r.ds = name.seg;
  r.si = name.off;
  r.es = path.seg;
  r.di = path.off;
  // If DOS cannot give the full path, the name as written is shown; the open below uses that name
  // in either case.
  if (pc::dosCall(t.m, r).cf()) mem.writez(path, mem.readz(name, kBufferSize - 1));
  print(t, mem.readz(path, kBufferSize - 1));

  r = Regs();
  r.ax = 0x3DC0;  // read only, deny none, not inherited
  r.ds = name.seg;
  r.dx = name.off;
  r = pc::dosCall(t.m, r);
  if (r.cf()) {
    print(t, text::kFailedToOpen);
    if (!image.ignoreInvalid) t.installFailed = true;
    return;
  }
  const uint16_t handle = r.ax;

  std::optional<VolumeInfo> volume = readVolumeDescriptor(t, handle);
  if (volume) {
    const uint16_t seg = t.buildSeg();
    // The count before this image is its index: the first record is unit 0, the second lies 10
    // bytes further on.
    FarPtr unit(seg, unitOffset(t.units));
    mem.wd(unit + kUnitVolumeSize, volume->sectors);
    mem.wd(unit + kUnitLeadOut, toRedBook(volume->sectors));
    mem.ww(unit + kUnitHandle, handle);
    char number = unitCharacter(t.units);
    ++t.units;
    mem.wb(FarPtr(seg, kHdrUnits), uint8_t(t.units));
    mem.ww(FarPtr(seg, kVarUnitCount), t.units);

    r = Regs();
    // Seeking to the end returns the file's length in DX:AX. The moved file pointer does not
    // matter later, as readImage seeks before each read.
    r.ax = 0x4202;
    r.bx = handle;
    r = pc::dosCall(t.m, r);
    uint64_t fileSize = (uint64_t(r.dx) << 16) | r.ax;
    print(t, text::kUnit);
    print(t, std::string(1, number));
    if (fileSize != uint64_t(volume->sectors) * kSectorSize) print(t, text::kSizeWarning);
    print(t, text::kNewLine);
    return;  // the file stays open: its handle is the unit's
  }

  print(t, text::kUnrecognized);
  r = Regs();
  r.ah = 0x3E;
  r.bx = handle;
  pc::dosCall(t.m, r);
  if (!image.ignoreInvalid) t.installFailed = true;
}

MemoryFigures memoryFigures(uint16_t units, uint32_t saveBytes) {
  MemoryFigures f;
  uint32_t length = kFirstUnit + uint32_t(units) * kUnitSize + saveBytes;
  // Rounds up to whole paragraphs: 1230 bytes become 1232. With one unit, dynamicBytes is then 12,
  // the 10-byte record and 2 bytes of rounding.
  f.totalBytes = (kPspKept + length + 15) / 16 * 16;
  f.sdaBytes = saveBytes;
  f.staticBytes = kPspKept + kFirstUnit;
  f.dynamicBytes = f.totalBytes - f.sdaBytes - f.staticBytes;
  return f;
}

void showMemoryUsage(Trovelle& t) {
  print(t, text::kMemoryUsage);
  if (uint16_t(t.psp + 0x10) >= 0xA000) print(t, text::kLoadedHigh);
  print(t, text::kNewLine);
  MemoryFigures f = memoryFigures(t.units, t.sdaSaveBytes);
  print(t, "  Static:  " + rightAligned(f.staticBytes, 4) + " bytes\r\n");
  print(t, "  Dynamic: " + rightAligned(f.dynamicBytes, 4) + " bytes\r\n");
  print(t, "  SDA:     " + rightAligned(f.sdaBytes, 4) + " bytes\r\n");
  print(t, "  Total:   " + rightAligned(f.totalBytes, 4) + " bytes\r\n");
}

void linkDriver(Trovelle& t) {
  Memory& mem = t.m.mem();
  Regs r;
  r.ah = 0x52;
  r = pc::dosCall(t.m, r);
  const FarPtr nul = FarPtr(r.es, r.bx) + pc::lol::kNulDevice;
  const FarPtr built(t.buildSeg(), 0);
  const FarPtr resident(uint16_t(t.psp + kPspKept / 16), 0);

  // The old first driver goes into the built header before the move, so the copy already carries
  // the link to the rest of the chain.
  mem.wfar(built + kHdrNext, mem.rfar(nul));
  const uint32_t copied = kFirstUnit + uint32_t(t.units) * kUnitSize;
  t.m.moveCode(resident.linear(), built.linear(), copied);
  // What is left of the built copy, and the save buffer, are cleared: the routines exist only
  // at the new address from here on.
  uint32_t clearFrom = resident.linear() + copied;
  // The built copy ends 464 bytes (29 paragraphs) beyond the moved one, so a save buffer larger
  // than that sets the end of the clearing, and a smaller or empty one leaves it to the old copy.
  uint32_t clearTo = std::max(built.linear() + copied, clearFrom + t.sdaSaveBytes);
  mem.fill(clearFrom, clearTo - clearFrom, 0);
  // NUL is pointed at the driver last, when its header, records and buffer are in place, so the
  // chain never leads to a half-moved driver.
  mem.wfar(nul, resident);
}

}  // namespace trovelle

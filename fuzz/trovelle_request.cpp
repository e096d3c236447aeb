// Wild request headers sent to an installed TROVELLE, as a redirector with bugs might send
// them: any unit, command, length, status, sector count, start sector, addressing and read
// mode, with DOS busy or not. The input is a sequence of requests: a flags byte (bit 0: DOS is
// busy), the header's offset, the 32 bytes of the header, the transfer address (kept inside
// the caller's own block) and 16 bytes of IOCTL control block placed there.
#include <cstdint>
#include <string>
#include <vector>

#include "cdimage/resident_layout.h"
#include "cdimage/trovelle.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/layout.h"

namespace {

using pc::FarPtr;

constexpr uint32_t kSectors = 40;
constexpr uint16_t kBlockParagraphs = 0x3000;

// Bytes that differ in every sector and position, with a volume descriptor at sector 16.
const std::string& image() {
  static const std::string img = [] {
    std::string s(kSectors * 2048, '\0');
    for (uint32_t i = 0; i < s.size(); ++i) s[i] = char(i / 2048 * 7 + i % 2048 * 13 + 1);
    char* d = s.data() + 16 * 2048;
    std::fill(d, d + 2048, '\0');
    d[0] = 1;
    std::copy_n("CD001", 5, d + 1);
    d[80] = char(kSectors);
    return s;
  }();
  return img;
}

FarPtr findDriver(pc::Machine& m) {
  pc::Regs r;
  r.ah = 0x52;
  m.intr(0x21, r);
  FarPtr d = m.mem().rfar(FarPtr(r.es, uint16_t(r.bx + 0x22)));
  for (int i = 0; i < 100 && d.off != 0xFFFF; ++i, d = m.mem().rfar(d))
    if (m.mem().readz(d + 0x0A, 8) == "TROV-ELL") return d;
  fuzz::fail("the driver is in the device chain");
}

bool sameRegs(const pc::Regs& a, const pc::Regs& b) {
  return a.eax == b.eax && a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx && a.esi == b.esi && a.edi == b.edi &&
         a.ebp == b.ebp && a.esp == b.esp && a.cs == b.cs && a.ds == b.ds && a.es == b.es && a.ss == b.ss &&
         a.flags == b.flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Pc pc({trovelle::programInfo()});
  fuzz::Pc::Round round(pc);
  pc.put("CD.ISO", image());
  fuzz::check(pc.run("Z:\\TROVELLE.EXE", "/Q /F:CD.ISO /F:CD.ISO") == 0, "TROVELLE installs");
  pc::Machine& m = pc.m;
  pc::Memory& mem = m.mem();
  const FarPtr driver = findDriver(m);
  const uint32_t residentBytes = trovelle::unitOffset(2);  // header, variables, routines, two units
  std::vector<uint8_t> resident(residentBytes);
  mem.read(driver.linear(), resident);

  pc::Regs alloc;
  alloc.ah = 0x48;
  alloc.bx = kBlockParagraphs;
  m.intr(0x21, alloc);
  fuzz::check(!alloc.cf(), "the caller's block");
  const uint16_t block = alloc.ax;

  fuzz::Input in(data, size);
  while (!in.empty()) {
    uint8_t flags = in.byte();
    FarPtr request(block, uint16_t(in.word() & 0xFFC0));
    auto header = in.take(0x20);
    // Apart from the header: a read into it would change the count it is checked against.
    FarPtr transfer(uint16_t(block + 0x1000 + in.word() % 0x1000), in.word());
    auto control = in.take(16);
    mem.write(request.linear(), header);
    mem.write(transfer.linear(), control);
    mem.wfar(request + 0x0E, transfer);
    mem.wb(FarPtr(pc::doslayout::kSdaSeg, pc::sda::kInDos), flags & 1);
    const uint8_t command = mem.rb(request + 2);
    const uint16_t asked = mem.rw(request + 0x12);
    const uint32_t start = mem.rd(request + 0x14);

    pc::Regs r;
    r.es = request.seg;
    r.bx = request.off;
    m.farCall(FarPtr(driver.seg, mem.rw(driver + 0x06)), r);
    pc::Regs i;
    i.eax = 0x12345678;
    i.esi = 0x9ABC;
    const pc::Regs before = i;
    m.farCall(FarPtr(driver.seg, mem.rw(driver + 0x08)), i);
    i.cs = before.cs;
    i.ip = before.ip;
    fuzz::check(sameRegs(i, before), "the interrupt routine leaves the registers as they were");

    const uint16_t status = mem.rw(request + 0x03);
    fuzz::check(status & 0x0100, "every request comes back done");
    const uint8_t error = status & 0xFF;
    if (status & 0x8000)
      fuzz::check(error == 0x01 || error == 0x03 || error == 0x08 || error == 0x0B, "an error code of the driver");
    else
      fuzz::check(error == 0, "no error code without the error bit");
    if (command == 128 && !(status & 0x8000)) {
      uint16_t count = mem.rw(request + 0x12);
      fuzz::check(count <= asked && count <= 31, "no more sectors than asked and fit");
      for (uint32_t b = 0; b < uint32_t(count) * 2048; b += 509)
        fuzz::check(uint64_t(start) * 2048 + b < image().size() &&
                        mem.rb(transfer.linear() + b) == uint8_t(image()[size_t(start) * 2048 + b]),
                    "the sectors read are the image's");
    }
    std::vector<uint8_t> now(residentBytes);
    mem.read(driver.linear(), now);
    std::copy_n(resident.begin() + trovelle::kVarRequest, 4, now.begin() + trovelle::kVarRequest);
    fuzz::check(now == resident, "a request changes nothing of the driver but its request address");
  }
  mem.wb(FarPtr(pc::doslayout::kSdaSeg, pc::sda::kInDos), 0);
  pc::Regs release;
  release.ah = 0x49;
  release.es = block;
  m.intr(0x21, release);
  fuzz::check(!release.cf(), "the caller's block is given back");
  fuzz::check(pc.run("Z:\\TROVELLE.EXE", "/QQ /U") == 0, "TROVELLE unloads (DOS's memory blocks are whole)");
  return 0;
}

// A CD image of any content served by TROVELLE and given a drive letter by CDDRIVE, then walked
// as a DOS program walks a drive: every directory searched (to a depth and a count), every file
// opened and read to its end. The input is the image from sector 16 on, as for cdread_image, or
// the description of an image with one large directory (big_directory.h), which is also
// searched whole: an undamaged one shows each of its DOS names once, and a search for a name
// it does not hold ends. CDDRIVE stays resident, so each input has a PC of its own.
#include <cstdint>
#include <string>

#include "cdimage/trovelle.h"
#include "fuzz/support/big_directory.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/programs/cddrive.h"

namespace {

using pc::FarPtr;
using pc::Regs;

constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 500;

struct Walker {
  pc::Machine& m;
  uint16_t psp;
  int entries = 0;

  FarPtr at(uint16_t off) const { return FarPtr(psp, off); }

  Regs dos(Regs r) { return pc::dosCall(m, r); }

  void readFile(const std::string& path) {
    m.mem().writez(at(0x100), path);
    Regs r;
    r.ax = 0x3D00;
    r.ds = psp;
    r.dx = 0x100;
    r = dos(r);
    if (r.cf()) return;
    const uint16_t handle = r.ax;
    for (int piece = 0; piece < 64; ++piece) {  // at most 256 KiB of a file
      Regs rd;
      rd.ah = 0x3F;
      rd.bx = handle;
      rd.cx = 0x1000;
      rd.ds = uint16_t(psp + 0x100);
      rd.dx = 0;
      rd = dos(rd);
      fuzz::check(rd.cf() || rd.ax <= 0x1000, "a read gives no more than asked");
      if (rd.cf() || rd.ax < 0x1000) break;
    }
    Regs c;
    c.ah = 0x3E;
    c.bx = handle;
    fuzz::check(!dos(c).cf(), "an open file closes");
  }

  void setDta(uint16_t dta) {
    Regs set;
    set.ah = 0x1A;
    set.ds = psp;
    set.dx = dta;
    dos(set);
  }

  // Find first for `pattern` with every attribute but the label's.
  Regs findFirst(const std::string& pattern) {
    m.mem().writez(at(0x100), pattern);
    Regs r;
    r.ah = 0x4E;
    r.cx = 0x37;
    r.ds = psp;
    r.dx = 0x100;
    return dos(r);
  }

  Regs findNext() {
    Regs r;
    r.ah = 0x4F;
    return dos(r);
  }

  // The entries of `dir` but "." and "..", searched to the end (or past `most`); the last one's name.
  uint32_t count(const std::string& dir, uint32_t most, std::string& last) {
    setDta(0x200);
    uint32_t n = 0;
    for (Regs r = findFirst(dir + "*.*"); !r.cf() && n <= most; r = findNext()) {
      std::string name = m.mem().readz(at(0x200 + pc::dta::kName), 12);
      if (name == "." || name == "..") continue;
      ++n;
      last = name;
    }
    return n;
  }

  // Searches `dir` ("D:\A\") with its own disk transfer area at `dta`.
  void walk(const std::string& dir, int depth, uint16_t dta) {
    setDta(dta);
    for (Regs r = findFirst(dir + "*.*"); !r.cf() && entries < kMaxEntries; r = findNext()) {
      ++entries;
      std::string name = m.mem().readz(at(uint16_t(dta + pc::dta::kName)), 12);
      uint8_t attr = m.mem().rb(at(uint16_t(dta + pc::dta::kAttribute)));
      fuzz::check(!name.empty() && name.size() <= 12, "a found name is a DOS name");
      if (name != "." && name != "..") {
        if (attr & pc::dosattr::kDirectory) {
          if (depth < kMaxDepth) walk(dir + name + "\\", depth + 1, uint16_t(dta + 0x40));
          setDta(dta);
        } else if (!(attr & pc::dosattr::kLabel)) {
          readFile(dir + name);
        }
      }
    }
  }
};

// The large directory of a described image searched whole.
void searchWhole(Walker& w, const fuzz::BigDirectory& d) {
  std::string dir = d.dosPath('D'), last;
  uint32_t found = w.count(dir, fuzz::BigDirectory::kMaxRecords + 2, last);
  fuzz::check(found <= fuzz::BigDirectory::kMaxRecords + 1, "a search ends");
  if (d.damage.empty() && d.fitsReader()) {
    fuzz::check(found == d.shown(), "every DOS name of the directory is found once");
    fuzz::check(last == d.lastShown(), "the last entry is found last");
    if (!last.empty()) fuzz::check(!w.findFirst(dir + last).cf(), "the last entry is found by its name");
  }
  fuzz::check(w.findFirst(dir + "NOSUCH.TXT").cf(), "a name that is not there is not found");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<fuzz::BigDirectory> described = fuzz::describedDirectory(input);
  std::string image;
  if (described) {
    image = fuzz::generateImage(*described);
  } else {
    image.assign(16 * 2048, '\0');
    image.append(input);
  }
  fuzz::Pc pc({trovelle::programInfo(), pc::cddriveProgram()});
  pc.put("CD.ISO", image);
  if (pc.run("Z:\\TROVELLE.EXE", "/QQ /F:CD.ISO") != 0) return 0;
  fuzz::check(pc.run("Z:\\CDDRIVE.COM", "/D:TROV-ELL /L:D") == 0, "CDDRIVE gives the unit a drive");
  pc::ProgramInfo walker = ordane::test::testProgram(
      "WALK.COM",
      [&described](pc::Machine& m, pc::Regs& entry, pc::Program&) {
        Walker w{m, entry.ds};
        if (described) searchWhole(w, *described);
        w.walk("D:\\", 0, 0x200);
        return 0;
      },
      0x1200);
  fuzz::check(pc.run("C:\\WALK.COM", "", &walker) == 0, "the walk ends");
  return 0;
}

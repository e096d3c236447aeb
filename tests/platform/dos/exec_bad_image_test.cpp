// Bad input to the loader of real programs: EXE headers that lie about the file, their
// relocations or their entry point, programs larger than free memory, and real programs
// (tests/real) that put their stack in their PSP, free their own memory before going resident,
// or call a vector that points at no code. Each gives the DOS error, runs as DOS runs it, or
// ends the run with a machine fault that names the address.
#include "platform/dos/memory_blocks.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/real_code.h"

namespace pc::test {
namespace {

using Bytes = std::vector<uint8_t>;

// RELOC.EXE's layout (tests/real/reloc.exe.asm): 160 bytes, a header of 3 paragraphs with two
// relocations at 1Ch, a load module of 70h bytes, SS:SP 7:200h past it in 20h paragraphs more.
constexpr uint16_t kModuleSize = 0x70;
constexpr int kRelocExitCode = 42;

void setWord(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

class BadImageTest : public DosFixture {
 protected:
  void SetUp() override {
    reloc = ordane::test::readRealProgram("RELOC.EXE");
    for (const char* name : {"RELOC.EXE", "STACKPSP.EXE", "TSRFREE.COM", "NOVECTOR.COM"})
      std::filesystem::copy_file(ordane::test::realProgram(name), c.path() / name);
  }

  void put(const std::string& name, const Bytes& bytes) { writeFile(name, std::string(bytes.begin(), bytes.end())); }

  // The memory blocks from the first: segment, owner and size each; the chain must end.
  std::vector<mcb::Header> blocks() {
    Regs r;
    r.ah = 0x52;
    m.intr(0x21, r);
    uint16_t seg = m.mem().rw(FarPtr(r.es, uint16_t(r.bx - 2)));
    std::vector<mcb::Header> all;
    for (int n = 0; n < 1000; ++n) {
      mcb::Header h = mcb::read(m.mem(), seg);
      EXPECT_TRUE(h.kind == 'M' || h.kind == 'Z') << "a memory control block at " << seg;
      if (h.kind != 'M' && h.kind != 'Z') break;
      all.push_back(h);
      if (h.kind == 'Z') return all;
      seg = uint16_t(seg + h.size + 1);
    }
    ADD_FAILURE() << "the memory control blocks do not end";
    return all;
  }

  size_t allocated() {
    auto all = blocks();
    return size_t(
        std::count_if(all.begin(), all.end(), [](const mcb::Header& h) { return h.owner != mcb::kOwnerFree; }));
  }

  // AX=4B01h from a program, with its scratch at PSP:200h: the child's SS:SP and CS:IP, or the
  // error.
  struct Loaded {
    bool cf = true;
    uint16_t ax = 0, psp = 0;
    FarPtr stack, entry;
  };
  static Loaded loadOnly(Machine& mm, uint16_t psp, const std::string& path) {
    Memory& mem = mm.mem();
    mem.writez(FarPtr(psp, 0x200), path);
    mem.fill(FarPtr(psp, 0x300).linear(), 0x16, 0);
    Regs r;
    r.ax = 0x4B01;
    r.ds = psp;
    r.dx = 0x200;
    r.es = psp;
    r.bx = 0x300;
    mm.intr(0x21, r);
    Loaded l{r.cf(), r.ax};
    Regs current;
    current.ah = 0x62;
    l.psp = call21(mm, current).bx;
    l.stack = mem.rfar(FarPtr(psp, 0x30E));
    l.entry = mem.rfar(FarPtr(psp, 0x312));
    return l;
  }

  Bytes reloc;
};

struct HeaderCase {
  const char* what;
  const char* file;
  Bytes (*make)(Bytes reloc);
  uint16_t error;  // 0: it runs and ends with its own exit code
};

TEST_F(BadImageTest, LyingHeadersGiveTheErrorDosGives) {
  const HeaderCase cases[] = {
      {"as built", "BAD.EXE", [](Bytes b) { return b; }, 0},
      {"the other signature", "BAD.EXE",
       [](Bytes b) {
         b[0] = 'Z', b[1] = 'M';
         return b;
       },
       0},
      {"more after the load module (an overlay)", "BAD.EXE",
       [](Bytes b) {
         b.resize(b.size() + 1000, 0xCC);
         return b;
       },
       0},
      {"a file that ends in the header's fields", "BAD.EXE", [](Bytes b) { return Bytes(b.begin(), b.begin() + 20); },
       11},
      {"MZ alone", "BAD.EXE", [](Bytes b) { return Bytes(b.begin(), b.begin() + 2); }, 11},
      {"a file that ends in the load module", "BAD.EXE", [](Bytes b) { return Bytes(b.begin(), b.begin() + 0x60); },
       11},
      {"pages past the end of the file", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 4, 2);
         return b;
       },
       11},
      {"no pages", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 4, 0);
         return b;
       },
       11},
      {"more bytes in the last page than a page has", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 2, 512);
         return b;
       },
       11},
      {"a header larger than the file", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 8, 0x10);
         return b;
       },
       11},
      {"a header smaller than its own fields", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 8, 1);
         return b;
       },
       11},
      {"a relocation table past the header", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x18, 0x30);
         return b;
       },
       11},
      {"a relocation table over the header's fields", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x18, 0x10);
         return b;
       },
       11},
      {"more relocations than the header holds", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 6, 0x100);
         return b;
       },
       11},
      {"a relocation whose word ends past the image", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x1C, kModuleSize - 1);
         return b;
       },
       11},
      {"a relocation in a segment past the image", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x1E, 0x1000);
         return b;
       },
       11},
      {"an entry point at the end of the module", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x14, kModuleSize);
         return b;
       },
       11},
      {"an entry point in a segment past the module", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x16, 0x1000);
         return b;
       },
       11},
      {"a minimum allocation past free memory", "BAD.EXE",
       [](Bytes b) {
         setWord(b, 0x0A, 0xFFFF);
         return b;
       },
       8},
      {"a .COM file larger than a segment holds", "BIG.COM", [](Bytes) { return Bytes(0xFF00, 0x90); }, 8},
  };
  boot();
  for (const HeaderCase& row : cases) {
    SCOPED_TRACE(row.what);
    put(row.file, row.make(reloc));
    uint16_t freeBefore = largestFree(m);
    size_t allocatedBefore = allocated();
    auto res = dos->run(std::string("C:\\") + row.file, "");
    if (row.error) {
      ASSERT_FALSE(res) << "ran, with exit code " << *res;
      EXPECT_EQ(res.error(), row.error);
      EXPECT_EQ(allocated(), allocatedBefore) << "no block is left allocated";
    } else {
      ASSERT_TRUE(res) << "error " << res.error();
      EXPECT_EQ(*res, kRelocExitCode);
    }
    EXPECT_EQ(largestFree(m), freeBefore);
    std::filesystem::remove(c.path() / row.file);
  }
}

TEST_F(BadImageTest, AProgramLargerThanFreeMemoryGivesError8) {
  uint16_t errorWhenFull = 0, errorAfter = 0xFFFF;
  addProgram("HOG.EXE", [&](Machine& mm, Regs& entry, Program&) {
    uint16_t free = largestFree(mm);
    Regs a;
    a.ah = 0x48;
    a.bx = uint16_t(free - 0x20);  // too little left for RELOC.EXE's PSP, module and stack
    uint16_t block = call21(mm, a).ax;
    Regs r = exec(mm, entry.ds, "C:\\RELOC.EXE", "");
    errorWhenFull = r.cf() ? r.ax : 0;
    Regs f;
    f.ah = 0x49;
    f.es = block;
    call21(mm, f);
    r = exec(mm, entry.ds, "C:\\RELOC.EXE", "");
    errorAfter = r.cf() ? r.ax : 0;
    return 0;
  });
  boot();
  ASSERT_EQ(dos->run("Z:\\HOG.EXE", ""), 0);
  EXPECT_EQ(errorWhenFull, 8);
  EXPECT_EQ(errorAfter, 0) << "and it loads once the memory is free";
}

TEST_F(BadImageTest, AMaximumAllocationBelowTheMinimumStillGetsTheMinimum) {
  Bytes b = reloc;
  setWord(b, 0x0C, 0);  // maximum 0, minimum 20h paragraphs for the stack
  put("BAD.EXE", b);
  Loaded l;
  uint16_t blockSize = 0;
  addProgram("LOADER.EXE", [&](Machine& mm, Regs& entry, Program&) {
    l = loadOnly(mm, entry.ds, "C:\\BAD.EXE");
    blockSize = mcb::read(mm.mem(), uint16_t(l.psp - 1)).size;
    return 0;
  });
  boot();
  ASSERT_EQ(dos->run("Z:\\LOADER.EXE", ""), 0);
  ASSERT_FALSE(l.cf) << "error " << l.ax;
  EXPECT_GE(blockSize, 0x10 + kModuleSize / 16 + 0x20) << "the PSP, the module and the stack";
  EXPECT_EQ(l.stack, FarPtr(uint16_t(l.psp + 0x10 + 7), 0x1FE)) << "AX's word on the stack";
}

TEST_F(BadImageTest, AStackOutsideTheProgramsBlockIsNotWrittenByTheLoader) {
  Bytes b = reloc;
  setWord(b, 0x0C, 0x20);    // the block ends 20h paragraphs past the module
  setWord(b, 0x0E, 0x4000);  // and the stack lies far beyond it
  put("BAD.EXE", b);
  Loaded l;
  uint16_t marker = 0;
  addProgram("LOADER.EXE", [&](Machine& mm, Regs& entry, Program&) {
    mm.mem().fill(FarPtr(entry.ds, 0).linear() + 0x41000, 0x20000, 0xEE);  // where that stack will be
    l = loadOnly(mm, entry.ds, "C:\\BAD.EXE");
    if (!l.cf) marker = mm.mem().rw(l.stack);
    return 0;
  });
  boot();
  ASSERT_EQ(dos->run("Z:\\LOADER.EXE", ""), 0);
  ASSERT_FALSE(l.cf) << "DOS loads it, as it loads any stack a header gives; error " << l.ax;
  EXPECT_EQ(l.stack.seg, uint16_t(l.psp + 0x10 + 0x4000));
  EXPECT_EQ(marker, 0xEEEE) << "the word for AX is not written over memory the program does not own";
}

TEST_F(BadImageTest, AStackInThePspRunsAsDosRunsIt) {
  boot();
  uint16_t freeBefore = largestFree(m);
  EXPECT_EQ(dos->run("C:\\STACKPSP.EXE", ""), 5) << console;
  EXPECT_EQ(console, "stack in the PSP\r\n");
  EXPECT_EQ(largestFree(m), freeBefore);
}

TEST_F(BadImageTest, AResidentProgramThatFreedItsMemoryKeepsNoneAndItsVectorLeadsNowhere) {
  boot();
  EXPECT_EQ(dos->run("C:\\TSRFREE.COM", ""), 7);
  EXPECT_EQ(exitCodeWord(m), 0x0307) << "it ended resident";
  FarPtr hook = m.vector(0x60);
  uint16_t tsr = hook.seg;  // a .COM program's code is in its PSP's segment
  std::vector<mcb::Header> owned;
  for (const mcb::Header& h : blocks())
    if (h.owner == tsr) owned.push_back(h);
  ASSERT_EQ(owned.size(), 1u) << "it keeps its environment alone, as DOS keeps it";
  EXPECT_EQ(mcb::read(m.mem(), uint16_t(tsr - 1)).owner, mcb::kOwnerFree) << "its own block stays free";

  // The next programs use that memory; here it is cleared.
  Regs r;
  r.ah = 0x48;
  r.bx = largestFree(m);
  uint16_t block = call21(m, r).ax;
  ASSERT_LE(block, hook.seg) << "the free memory is one block from the resident program's own";
  m.mem().fill(FarPtr(block, 0).linear(), uint32_t(r.bx) * 16, 0);
  try {
    Regs call;
    m.intr(0x60, call);
    FAIL() << "INT 60h ran";
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find(toString(hook) + ": no code at that address"), std::string::npos) << f.what();
  }
}

TEST_F(BadImageTest, ARealProgramCallingAVectorToEmptyMemoryEndsTheRunNamingTheAddress) {
  boot();
  try {
    dos->run("C:\\NOVECTOR.COM", "");
    FAIL() << "it came back";
  } catch (const MachineFault& f) {
    std::string what = f.what();
    FarPtr empty = m.vector(0x60);
    EXPECT_EQ(empty.off, 0x110) << what;
    EXPECT_NE(what.find("interrupt 60h through its vector to " + toString(empty) + ", where there is no code"),
              std::string::npos)
        << what;
    EXPECT_NE(what.find("from the code at " + toString(FarPtr(empty.seg, 0x10A))), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace pc::test

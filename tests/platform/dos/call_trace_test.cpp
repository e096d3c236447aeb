// The trace of DOS calls: a line per call with its registers and result, the calls a child
// makes indented below the exec that started it.
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

class CallTraceTest : public DosFixture {};

TEST_F(CallTraceTest, ALinePerCallAndTheCallsOfAChildBelowItsExec) {
  writeFile("README.TXT", "hello");
  addProgram("CHILD.EXE", [](Machine& mm, Regs&, Program&) {
    Regs r;
    r.ax = 0x4C07;
    call21(mm, r);
    return 0;
  });
  addProgram("TOP.EXE", [](Machine& mm, Regs& entry, Program&) {
    for (const char* name : {"C:\\README.TXT", "C:\\NONE.TXT"}) {
      mm.mem().writez(FarPtr(entry.ds, 0x400), name);
      Regs r;
      r.ax = 0x3D00;
      r.ds = entry.ds;
      r.dx = 0x400;
      call21(mm, r);
    }
    mm.mem().writez(FarPtr(entry.ds, 0x400), "C:\\*.TXT");
    Regs find;
    find.ax = 0x4E00;
    find.ds = entry.ds;
    find.dx = 0x400;
    call21(mm, find);
    exec(mm, entry.ds, "Z:\\CHILD.EXE", "");
    return 0;
  });
  std::string trace;
  DosConfig config;
  config.trace = [&trace](std::string_view line) { trace += line; };
  boot(std::move(config));
  dos->run("Z:\\TOP.EXE", "");
  EXPECT_EQ(trace,
            "21h AX=3D00 DS:DX=\"C:\\README.TXT\" -> CF=0 AX=0005\n"
            "21h AX=3D00 DS:DX=\"C:\\NONE.TXT\" -> CF=1 AX=0002\n"
            "21h AX=4E00 CX=0000 DS:DX=\"C:\\*.TXT\" -> CF=0 AX=4E00 found \"README.TXT\"\n"
            "21h AX=4B00 DS:DX=\"Z:\\CHILD.EXE\" ...\n"
            "  21h AX=4C07 -> ends the program\n"
            "21h AX=4B00 -> CF=0 AX=4B00\n");
}

}  // namespace
}  // namespace pc::test

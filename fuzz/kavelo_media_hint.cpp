// KAVELO's media hint file (KAVELO.DAT beside the program) on any content, read by the start-up
// scan, which then looks for the media where the hint points. The input is an options byte
// (see Setting; Installer mode, which has no hint, reads as Manager mode), then the file.
#include <cstdint>

#include "editor/catalogue/scan.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const fuzz::Setting setting(in.byte());
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP"}));
  fuzz::Pc::Round round(pc);
  pc.put("KAVELO.DAT", in.view());
  pc.put("ORDANE/BIN/VOLKIT.EXE", "MZ");
  pc.put("TEMP/KEEP.TMP", "");
  pc.put("MEDIA/BASE/KERNEL.ZIP", "");
  pc.put("MEDIA/UTIL/FIND.ZIP", "");
  pc.put("PKGINFO/FIND.TXT", "Begin3\r\nTitle: Find\r\nVersion: 1.0\r\nEnd\r\n");
  int code = fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    if (k.opt.RunMode == RunMode::Installer) k.opt.RunMode = RunMode::Manager;
    const ShortStr hint = ReadMediaHint(k);
    fuzz::check(hint.view().find_first_of("\r\n") == std::string_view::npos, "the hint is one line");
    fuzz::check(hint.empty() || (hint.at(1) != ' ' && hint.last() != ' '), "the hint is trimmed");
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      ScanMedia(k);
      fuzz::checkCatalogue(k);
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  fuzz::check(code == 0 || (setting.shortOfMemory() && code == 203), "the scan ends well, or short of memory");
  return 0;
}

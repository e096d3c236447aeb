// KAVELO's reader of the installer's package lists on any file: QZPLFULL.LST in Installer mode,
// PKG_XTRA, PKG_FULL and PKG_BASE.LST in Lists mode, QZPLFULL and QZPLBASE.LST in Config mode
// (each of them this file). Every list line must then count as referenced. The input is an
// options byte (see Setting; Manager mode reads as Lists mode), then the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/catalogue/references.h"
#include "editor/services/strings.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const fuzz::Setting setting(in.byte());
  const std::string_view file = in.view();
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({}));
  fuzz::Pc::Round round(pc);
  for (const char* name : {"QZPLFULL.LST", "QZPLBASE.LST", "PKG_XTRA.LST", "PKG_FULL.LST", "PKG_BASE.LST"})
    pc.put(name, file);
  fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    if (k.opt.RunMode == RunMode::Manager) k.opt.RunMode = RunMode::Lists;
    k.opt.SettingsDir = "C:\\";
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      LoadReferenceLists(k);
      // The first lines that are whole lines (shorter than a line piece) and no comment.
      std::string_view rest = file;
      for (int n = 0; n < 16 && !rest.empty(); ++n) {
        size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(rest.size(), end + 1));
        if (line.size() >= size_t(kLinePiece)) continue;
        const ShortStr key = Trim(UpperCase(ShortStr(line)));
        if (key.empty() || key.at(1) == ';') continue;
        if (k.opt.RunMode == RunMode::Installer)
          fuzz::check(IsReferenced(k, key), "every list line is referenced");
        else
          fuzz::check(ListMembership(k, key) == StateOn, "every line of the base list gives its package On");
      }
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  return 0;
}

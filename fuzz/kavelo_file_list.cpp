// KAVELO's file list reader on any installed list (%DOSDIR%\PACKAGES\EDIT.LST), appended
// behind the installed package's metadata. The input is an options byte (see Setting), then
// the list.
#include <cstdint>

#include "editor/catalogue/metadata.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const fuzz::Setting setting(in.byte());
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE"}));
  fuzz::Pc::Round round(pc);
  pc.put("ORDANE/APPINFO/EDIT.LSM", "Begin3\r\nTitle: Edit\r\nVersion: 1.0\r\nEnd\r\n");
  pc.put("ORDANE/PACKAGES/EDIT.LST", in.view());
  fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    k.opt.ShowFiles = true;
    CatalogueNode* g = fuzz::addGroup(k, "", {"EDIT"});
    k.cat.CurrentGroup = g;
    k.cat.CurrentPackage = g->Children;
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      LoadFullDetails(k);
      fuzz::checkCatalogue(k);
      // The file names follow the rule, in lower case.
      bool names = false;
      for (const CatalogueNode* l = g->Children->Children; l; l = l->Next) {
        std::string_view text = StrRefView(l->Text);
        if (names)
          for (char c : text) fuzz::check(c < 'A' || c > 'Z', "file names are shown in lower case");
        names = names || text.starts_with(" \xC4");
      }
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  return 0;
}

// KAVELO's group index reader on any INDEX.LST: the group's title and its packages' versions,
// summaries and descriptions. The input is an options byte (see Setting), then the file; the
// group holds the packages A, B, EDIT and a package already described by its metadata.
#include <cstdint>

#include "editor/catalogue/group_index.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const fuzz::Setting setting(in.byte());
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({}));
  fuzz::Pc::Round round(pc);
  pc.put("PACKAGES/BASE/INDEX.LST", in.view());
  fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    k.cat.MediaDir = "C:\\PACKAGES\\";
    CatalogueNode* g = fuzz::addGroup(k, "BASE", {"A", "B", "EDIT", "KNOWN"});
    CatalogueNode* known = g->Children->Next->Next->Next;
    SetNodeText(k, known->Text, "summary of the metadata");
    AppendText(k, known, "a description line", true);
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      k.cat.CurrentGroup = g;
      ReadGroupIndex(k, g);
      fuzz::check(!g->NeedsLoad || setting.shortOfMemory(), "the index is read once (when memory allows)");
      fuzz::checkCatalogue(k);
      for (CatalogueNode* p = g->Children; p != known; p = p->Next)
        fuzz::check(StrRefText(p->Text).length() <= std::max<int>(SummaryWidth(k), 0),
                    "a summary from the index fits its column");
      fuzz::check(StrRefText(known->Text) == "summary of the metadata", "the index keeps a summary there was");
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  return 0;
}

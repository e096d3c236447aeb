// KAVELO's customization reader on any file, applied to a small catalogue: "+" and "-" lines
// by package name, locked packages left alone. The input is an options byte (see Setting, and
// bit 7: removals are applied too), then the file.
#include <cstdint>

#include "editor/ui/package_lists.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const uint8_t options = in.byte();
  const fuzz::Setting setting(options);
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE"}));
  fuzz::Pc::Round round(pc);
  pc.put("CUSTOM.LST", in.view());
  fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    CatalogueNode* base = fuzz::addGroup(k, "BASE", {"EDIT", "KAVELO", "KERNEL"});
    fuzz::addGroup(k, "UTIL", {"EDIT", "FIND"});
    base->Children->Next->Locked = true;
    base->Children->Next->State = StateOn;
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      ReadCustomization(k, "C:\\CUSTOM.LST", options & 0x80);
      fuzz::checkCatalogue(k);
      fuzz::check(base->Children->Next->State == StateOn, "a locked package keeps its state");
      fuzz::check(k.cat.CurrentGroup == nullptr && k.cat.CurrentPackage == nullptr, "the cursors are as they were");
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  return 0;
}

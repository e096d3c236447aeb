// KAVELO's metadata reader on any file: a media package's .TXT (metadata block and file list)
// or an installed package's .LSM, read twice as the editor would, into the description lines,
// versions, summary and size line. The input is an options byte (see Setting, and bit 7: the
// installed package's .LSM instead of the media's .TXT), then the file.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/catalogue/metadata.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

namespace {

using namespace kavelo;

std::vector<std::string> lines(const CatalogueNode* p) {
  std::vector<std::string> out;
  for (const CatalogueNode* l = p->Children; l; l = l->Next) out.push_back(StrRefText(l->Text).str());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t options = in.byte();
  const fuzz::Setting setting(options);
  const bool installed = options & 0x80;
  // The source part of the size line depends on OSRC: a PC for each value.
  static fuzz::Pc withSources({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE", "OSRC=Y"}));
  static fuzz::Pc withoutSources({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE", "OSRC=N"}));
  fuzz::Pc& pc = options & 0x40 ? withoutSources : withSources;
  fuzz::Pc::Round round(pc);
  pc.put(installed ? "ORDANE/APPINFO/EDIT.LSM" : "PKGINFO/EDIT.TXT", in.view());
  fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    k.cat.PackageInfoDir = "C:\\PKGINFO";
    CatalogueNode* g = fuzz::addGroup(k, installed ? "" : "BASE", {"EDIT"});
    k.cat.CurrentGroup = g;
    k.cat.CurrentPackage = g->Children;
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      LoadFullDetails(k);
      fuzz::checkCatalogue(k);
      std::vector<std::string> first = lines(g->Children);
      LoadFullDetails(k);
      fuzz::checkCatalogue(k);
      if (!setting.shortOfMemory())
        fuzz::check(lines(g->Children) == first, "reading the file again gives the same lines");
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  return 0;
}

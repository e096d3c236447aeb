// KAVELO's start-up scan on any media and installed system: file names (devices' among them)
// and contents from the input, then every package's full description as the editor loads it.
// The input is an options byte (see Setting), then files, each a place byte (which directory),
// a name up to a newline and the content up to a NUL byte.
#include <cstdint>
#include <filesystem>
#include <string>

#include "editor/catalogue/metadata.h"
#include "editor/catalogue/scan.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/kavelo_rig.h"
#include "fuzz/support/pc_rig.h"

namespace {

constexpr const char* kPlaces[] = {"PACKAGES/BASE/",  "PACKAGES/UTIL/",   "PACKAGES/", "PKGINFO/",
                                   "ORDANE/APPINFO/", "ORDANE/PACKAGES/", ""};

// A host name made of the bytes: DOS's name characters stay, others become "_".
std::string hostName(std::string_view bytes) {
  std::string name;
  for (char c : bytes.substr(0, 12)) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::string_view("$_~!#%&-@^.").find(c) != std::string_view::npos;
    name.push_back(keep ? c : '_');
  }
  return name == "." || name == ".." ? std::string() : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavelo;
  fuzz::Input in(data, size);
  const fuzz::Setting setting(in.byte());
  static fuzz::Pc pc({}, fuzz::kaveloEnvironment({"DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP"}));
  fuzz::Pc::Round round(pc);
  pc.put("ORDANE/BIN/VOLKIT.EXE", "MZ");
  pc.put("TEMP/KEEP.TMP", "");
  pc.put("PACKAGES/BASE/KERNEL.ZIP", "");
  while (!in.empty()) {
    const char* place = kPlaces[in.byte() % std::size(kPlaces)];
    std::string name = hostName(in.text('\n'));
    std::string_view content = in.text('\0');
    if (name.empty()) continue;
    try {
      pc.put(place + name, content);
    } catch (const std::filesystem::filesystem_error&) {
      // A file already stands where a directory would go (PACKAGES as a file): no such tree.
    }
  }
  int code = fuzz::runKavelo(pc, [&](Kavelo& k) {
    setting.apply(k);
    {
      fuzz::HeapSqueeze squeeze(k, setting.shortOfMemory());
      ScanMedia(k);
      for (k.cat.CurrentGroup = k.cat.GroupList; k.cat.CurrentGroup; k.cat.CurrentGroup = k.cat.CurrentGroup->Next)
        for (k.cat.CurrentPackage = k.cat.CurrentGroup->Children; k.cat.CurrentPackage;
             k.cat.CurrentPackage = k.cat.CurrentPackage->Next)
          LoadFullDetails(k);
      fuzz::checkCatalogue(k);
    }
    fuzz::freeAllAndCheckHeap(k);
  });
  fuzz::check(code == 0 || code == 203 || code == 8, "the scan ends well, or short of memory");
  return 0;
}

// A CD image of any content served by TROVELLE and read by CDREAD: INFO, DIR of the root,
// TREE, and a COPY of the first file TREE lists. The input is the image from sector 16 (the
// volume descriptors) on; the 16 sectors before it are zeros.
#include <cstdint>
#include <exception>
#include <string>

#include "cdimage/trovelle.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/programs/cdread.h"

namespace {

constexpr size_t kSector = 2048;
constexpr size_t kSmallestRecord = 34;

size_t countLines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image(16 * kSector, '\0');
  image.append(reinterpret_cast<const char*>(data), size);
  static fuzz::Pc pc({trovelle::programInfo(), pc::cdreadProgram()});
  fuzz::Pc::Round round(pc);
  pc.put("CD.ISO", image);
  int installed = pc.run("Z:\\TROVELLE.EXE", "/Q /F:CD.ISO");
  fuzz::check(installed == 0 || installed == 1, "TROVELLE installs or says why not");
  if (installed != 0) return 0;
  struct Unload {
    fuzz::Pc& pc;
    ~Unload() {
      if (!std::uncaught_exceptions()) fuzz::check(pc.run("Z:\\TROVELLE.EXE", "/QQ /U") == 0, "TROVELLE unloads");
    }
  } unload{pc};

  auto cdread = [&](const std::string& command) {
    pc.console.clear();
    int code = pc.run("Z:\\CDREAD.COM", "/D:TROV-ELL " + command);
    fuzz::check(code >= 0 && code <= 5, "CDREAD ends with one of its exit codes");
    return code;
  };
  cdread("INFO");
  cdread("DIR");
  int tree = cdread("TREE");
  // Each file TREE lists has a record of its own, and no directory is read twice.
  fuzz::check(countLines(pc.console) * kSmallestRecord <= image.size(), "TREE lists no record twice");
  if (tree != 0 && pc.console.find('\n') == std::string::npos) return 0;
  std::string first = pc.console.substr(0, pc.console.find(' '));
  if (first.size() > 1 && first.size() < 100 && first.find('\r') == std::string::npos) cdread("COPY " + first + " NUL");
  return 0;
}

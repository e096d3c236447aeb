// VOLKIT's install on any package archive: the input is C:\PKG.ZIP. Beside the DOS directory
// C:\ORDANE are a file of the user's and an installed package, OTHER, whose file BIN\OTHER.EXE
// the archive may name. An install that fails leaves drive C: as it was; one that succeeds
// changes only the DOS directory, leaves OTHER's files alone, lists every file it wrote, and
// its remove takes every file of it away again.
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/programs/volkit.h"

namespace {

using Tree = std::map<std::string, std::string>;

// The files of the tree that lie outside C:\ORDANE, or that are OTHER's.
Tree notThePackages(const Tree& tree) {
  Tree out;
  for (const auto& [name, data] : tree)
    if (!name.starts_with("ORDANE/") || name == "ORDANE/BIN/OTHER.EXE" || name == "ORDANE/PACKAGES/OTHER.LST")
      out[name] = data;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Pc pc({pc::volkitProgram()}, {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE"});
  fuzz::Pc::Round round(pc);
  pc.put("PKG.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
  pc.put("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  pc.put("ORDANE/BIN/VOLKIT.EXE", "placeholder");
  pc.put("ORDANE/BIN/OTHER.EXE", "another package's program");
  pc.put("ORDANE/PACKAGES/OTHER.LST", "BIN\\OTHER.EXE\r\n");
  pc.put("ORDANE/DOC/README.TXT", "the user's own");
  const Tree before = pc.files();

  int code = pc.run("Z:\\VOLKIT.EXE", "install C:\\PKG.ZIP");
  fuzz::check(code == 0 || code == 3 || code == 4 || code == 5, "an install ends with one of VOLKIT's exit codes");
  Tree after = pc.files();
  if (code != 0) {
    fuzz::check(after == before, "an install that fails leaves the drive as it was");
    return 0;
  }
  fuzz::check(notThePackages(after) == notThePackages(before), "an install changes only the DOS directory's own");
  fuzz::check(after.count("ORDANE/PACKAGES/PKG.LST") == 1, "an install leaves the package's list");
  for (const auto& [name, content] : after) {
    bool journal = name.starts_with("ORDANE/PACKAGES/") && !name.ends_with(".LST") && name.back() != '/';
    fuzz::check(!journal, "an install that succeeded leaves no journal");
  }
  for (const auto& [name, content] : before)
    if (name.back() != '/' && name != "ORDANE/APPINFO/PKG.LSM")
      fuzz::check(after.at(name) == content, "an install overwrites no file");
  // Every new file is listed: the remove takes them all away again.
  int removed = pc.run("Z:\\VOLKIT.EXE", "remove PKG");
  fuzz::check(removed == 0, "an installed package removes");
  // (Directories may stay: the shared ones right below C:\ORDANE, and empty ones that the
  // archive held as entries of their own.)
  Tree left = pc.files();
  for (const auto& [name, content] : left)
    if (name.back() != '/') fuzz::check(before.count(name) == 1, "the remove takes every file of the package");
  for (const auto& [name, content] : before)
    if (name.back() != '/') fuzz::check(left.count(name) == 1, "the remove deletes no file that was there before");
  return 0;
}

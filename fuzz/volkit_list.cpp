// VOLKIT's list reader on any package list or journal. The input is an options byte, then the
// record: 0 the list of the installed package EDIT, which `remove EDIT` reads; 1 and 2 a journal
// of an install or a removal of EDIT that was stopped, which the next run reads; 3 the list of
// another installed package, which `install` reads for the files it owns. Whatever a record
// names, VOLKIT deletes no file outside C:\ORDANE, nothing in PACKAGES but EDIT's records, and
// no file that another installed package's list names; a damaged record changes nothing.
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/programs/volkit.h"
#include "platform/programs/volkit_list.h"
#include "platform/programs/volkit_paths.h"
#include "tests/platform/programs/zip_maker.h"

namespace {

using Tree = std::map<std::string, std::string>;

// An archive of EDIT that holds BIN\EDIT.EXE.
std::string editArchive() {
  ordane::test::TempDir dir("ordane-fuzz-zip");
  fuzz::check(pc::test::makeZip(dir.path() / "EDIT.ZIP", {{"BIN/EDIT.EXE", "EDIT"}}).empty(), "the archive is made");
  return pc::test::readHostFile(dir.path() / "EDIT.ZIP");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t kind = in.byte() % 4;
  std::string_view record = in.view();

  // The reader alone: what it gives back are package paths, as they are written.
  auto files = pc::volkit::readList(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  if (files)
    for (const std::string& f : *files) {
      pc::volkit::PackagePath p = pc::volkit::packagePath(f);
      fuzz::check(p.error.empty() && !p.directory && p.path == f, "a list names package paths");
    }

  static fuzz::Pc pc({pc::volkitProgram()}, {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE"});
  fuzz::Pc::Round round(pc);
  pc.put("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  static const std::string archive = editArchive();
  pc.put("EDIT.ZIP", archive);
  pc.put("ORDANE/BIN/VOLKIT.EXE", "placeholder");
  pc.put("ORDANE/BIN/OTHER.EXE", "another package's program");
  pc.put("ORDANE/PACKAGES/OTHER.LST", "BIN\\OTHER.EXE\r\nDOC\\SHARED.TXT\r\nBIN\\VOLKIT.EXE\r\n");
  pc.put("ORDANE/DOC/SHARED.TXT", "OTHER's, and maybe EDIT's");
  pc.put("ORDANE/DOC/EDIT/README.TXT", "EDIT's");
  pc.put("ORDANE/APPINFO/EDIT.LSM", "EDIT's metadata");
  static const char* const kRecords[] = {"ORDANE/PACKAGES/EDIT.LST", "ORDANE/PACKAGES/EDIT.INS",
                                         "ORDANE/PACKAGES/EDIT.REM", "ORDANE/PACKAGES/THIRD.LST"};
  pc.put(kRecords[kind], record);
  if (kind != 3) pc.put("ORDANE/BIN/EDIT.EXE", "EDIT");
  const Tree before = pc.files();

  int code = kind == 3 ? pc.run("Z:\\VOLKIT.EXE", "install C:\\EDIT.ZIP") : pc.run("Z:\\VOLKIT.EXE", "remove EDIT");
  fuzz::check(code >= 0 && code <= 5, "VOLKIT ends with one of its exit codes");
  const Tree after = pc.files();
  if (code == 3) fuzz::check(after == before, "a damaged record changes nothing");
  for (const auto& [name, content] : before) {
    if (name.back() == '/' || after.count(name)) continue;
    bool edits = name == kRecords[kind] || name == "ORDANE/BIN/EDIT.EXE" || name == "ORDANE/DOC/EDIT/README.TXT" ||
                 name == "ORDANE/APPINFO/EDIT.LSM";
    fuzz::check(edits, "only EDIT's files and records are deleted");
    fuzz::check(kind == 3 || files.ok(), "no file goes by a damaged record");
  }
  for (const auto& [name, content] : after)
    if (name.back() != '/' && before.count(name)) fuzz::check(before.at(name) == content, "no file is overwritten");
  return 0;
}

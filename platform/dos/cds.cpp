// The current directory structures: one per drive letter, A: to Z: (LASTDRIVE=Z), at kCdsSeg.
// For the local drives they mirror what the file part keeps (its current directories live in
// host state); for a remote drive the redirector's entry is the drive: its flags make it
// remote and its path is the drive's current directory, which DOS updates after a successful
// change of directory.
#include <string>

#include "platform/dos/layout.h"
#include "platform/dos/redirector.h"

namespace pc {

FarPtr cdsEntry(char drive) { return FarPtr(doslayout::kCdsSeg, uint16_t((drive - 'A') * cds::kEntrySize)); }

namespace {
void writePath(Memory& mem, FarPtr entry, const std::string& path) {
  mem.fill(entry.linear(), cds::kPathSize, 0);
  mem.writez(entry + cds::kPath, path.substr(0, cds::kPathSize - 1));
}
}  // namespace

void initCds(DosFiles::State& s) {
  Memory& mem = s.m.mem();
  for (char d = 'A'; d <= 'Z'; ++d) {
    FarPtr e = cdsEntry(d);
    mem.fill(e.linear(), cds::kEntrySize, 0);
    writePath(mem, e, std::string(1, d) + ":\\");
    mem.ww(e + cds::kFlags, driveValid(s, d) ? cds::kPhysical : 0);
    mem.wfar(e + cds::kDpb, FarPtr(0xFFFF, 0xFFFF));
    mem.ww(e + cds::kStartCluster, 0xFFFF);
    mem.wd(e + cds::kRedirector, 0xFFFFFFFFu);
    mem.ww(e + cds::kRootOffset, 2);
  }
  mirrorLocalCds(s);
}

void mirrorLocalCds(DosFiles::State& s) {
  Memory& mem = s.m.mem();
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (!driveValid(s, d) || driveRemote(s.m, d)) continue;
    std::string path = std::string(1, d) + ":\\" + s.cwd[size_t(d - 'A')];
    if (mem.readz(cdsEntry(d) + cds::kPath, cds::kPathSize) != path) writePath(mem, cdsEntry(d), path);
  }
}

bool driveRemote(const Machine& m, char drive) {
  if (drive < 'A' || drive > 'Z') return false;
  return m.mem().rw(cdsEntry(drive) + cds::kFlags) & cds::kRemote;
}

std::string remoteCurrentDirectory(const Machine& m, char drive) {
  FarPtr e = cdsEntry(drive);
  std::string path = m.mem().readz(e + cds::kPath, cds::kPathSize);
  // A path that does not start with the drive and its root (a redirector's own form) stands
  // for the root.
  std::string root = std::string(1, drive) + ":\\";
  return path.compare(0, 3, root) == 0 ? path : root;
}

}  // namespace pc

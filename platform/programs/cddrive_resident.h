// CDDRIVE's resident part: its INT 2Fh handler. It answers the network redirector's calls
// (AH=11h) for its drives from their volumes, read-only, and the CD-ROM extensions (AH=15h)
// for every program that looks for CD-ROM drives; every other call goes on to the handler
// that was there before it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/programs/cddrive_volume.h"

namespace pc::cddrive {

// Where a search is: the number of the next entry (the label, ".", "..", then the directory's
// entries), and the directory searched.
struct SearchPlace {
  uint32_t next = 0;
  uint32_t start = 0;    // byte offset on the volume
  uint16_t sectors = 0;  // its size
};

class Redirector {
 public:
  Redirector(Machine& m, uint16_t psp) : m_(m), psp_(psp), volumes_(m, psp) {}

  Volumes& volumes() { return volumes_; }
  void handle(Regs& r);  // the INT 2Fh entry

 private:
  int driveCount() const;
  int driveOf(char letter) const;  // index in the drive table, -1 when not one of them
  int driveOfCall(const Regs& r) const;
  // The drive's driver is still in the device chain (an unloaded one is not called).
  bool deviceLinked(int drive) const;
  FarPtr sda(uint16_t off) const;
  std::string_view pathOf(std::string& storage, uint16_t sdaField) const;  // without "D:\"

  void serve(Regs& r, int drive);
  bool serveCdrom(Regs& r);
  void chain(Regs& r);

  void open(Regs& r, int drive, uint8_t mode);
  void extendedOpen(Regs& r, int drive);
  void read(Regs& r, int drive);
  void seekFromEnd(Regs& r);
  void attributes(Regs& r, int drive);
  void changeDirectory(Regs& r, int drive);
  void diskInfo(Regs& r, int drive);
  void findFirst(Regs& r, int drive);
  void findNext(Regs& r, int drive);
  // The next match of the search in the DTA's search data block from `place`, which it stores
  // moved past the match; fills the SDA's found entry.
  void search(Regs& r, int drive, const DosEntry& dir, SearchPlace place, bool first);

  Machine& m_;
  uint16_t psp_;
  Volumes volumes_;
  bool busy_ = false;
};

}  // namespace pc::cddrive

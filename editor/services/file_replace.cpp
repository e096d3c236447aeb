#include "editor/services/file_replace.h"

#include "editor/services/strings.h"
#include "platform/dos/dos_interface.h"

namespace kavelo {

namespace {

// The length of the directory part of a path: up to its last "\" or "/", or its drive.
int DirectoryLength(const ShortStr& Path) {
  for (int i = Path.length(); i >= 1; --i)
    if (Path.at(i) == '\\' || Path.at(i) == '/') return i;
  return Path.at(2) == ':' ? 2 : 0;
}

bool IsDevice(Services& svc, const ShortStr& Path) {
  DosFile f;
  if (!OpenFile(svc, f, Path)) return false;
  const bool device = IsCharacterDevice(svc, f);
  CloseFile(svc, f);
  return device;
}

}  // namespace

ShortStr TemporaryNameFor(const ShortStr& Target) {
  const int dir = DirectoryLength(Target);
  const bool clash = UpperCase(Target.copy(dir + 1, ShortStr::kMax)) == "KAVELO.$$$";
  return Target.left(dir) + (clash ? "KAVELO.$$@" : "KAVELO.$$$");
}

bool BeginReplace(Services& svc, ReplacingFile& R, const ShortStr& Target) {
  R.Target = Target;
  R.Temp = IsDevice(svc, Target) ? ShortStr() : TemporaryNameFor(Target);
  return CreateFile(svc, R.F, R.Temp.empty() ? Target : R.Temp);
}

uint16_t EndReplace(Services& svc, ReplacingFile& R) {
  const bool created = R.F.IsOpen;
  uint16_t error = CloseFile(svc, R.F);
  if (R.Temp.empty() || !created) return error;
  if (error == 0 && !EraseFile(svc, R.Target) && svc.DosError != pc::doserr::kFileNotFound) error = svc.DosError;
  if (error == 0) {
    // Once the target is gone the temporary file is the only copy: it stays when even the
    // rename fails.
    return RenameFile(svc, R.Temp, R.Target) ? 0 : svc.DosError;
  }
  EraseFile(svc, R.Temp);
  return error;
}

}  // namespace kavelo

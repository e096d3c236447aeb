// Writing a file whole or not at all. The text goes to a temporary file, KAVELO.$$$, in the
// target's directory; once that is written and closed, the target is erased and the temporary
// file takes its name. A failure on the way leaves the target as it was and takes the
// temporary file away again, so no half-written file is ever left under the target's name. A
// name that opens a character device (NUL, PRN) is written to directly.
#pragma once

#include <cstdint>

#include "editor/services/dos_file.h"
#include "editor/services/services.h"
#include "editor/shortstr.h"

namespace kavelo {

struct ReplacingFile {
  DosFile F;  // write the new content here
  ShortStr Target;
  ShortStr Temp;  // "" when the target is a device
};

// The temporary file's name for a target: KAVELO.$$$ in the target's directory (KAVELO.$$@
// when the target is itself called KAVELO.$$$).
ShortStr TemporaryNameFor(const ShortStr& Target);
// Creates the temporary file; false, with R.F.Error set, when DOS refuses.
bool BeginReplace(Services& svc, ReplacingFile& R, const ShortStr& Target);
// Closes the file and puts it in the target's place; 0, or the first DOS error on the way.
uint16_t EndReplace(Services& svc, ReplacingFile& R);

}  // namespace kavelo

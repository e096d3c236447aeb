// What 4B00h, 4B01h and 4B03h find behind a path: a host process, a built-in program or a real
// image, and the real image's bytes, read through DOS's own file functions so that programs on
// any drive (a redirector's CD-ROM drive too) load alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/exec_image.h"
#include "platform/dos/files.h"
#include "platform/dos/process_kernel.h"

namespace pc {

struct FoundProgram {
  enum class Kind { HostProcess, BuiltIn, Real } kind = Kind::BuiltIn;
  std::string dosPath;                        // canonical, for the environment and the block's name
  const ProgramInfo* builtIn = nullptr;       // BuiltIn
  std::optional<DosFiles::HostProgram> host;  // HostProcess
  std::vector<uint8_t> bytes;                 // Real: the whole file
  image::Plan plan;                           // Real
};

// The rule, in this order: on the drive of the built-in programs, the built-in of the file's
// name; a file the host may execute (and DOS did not write) that is an ELF program or a script
// runs as a host process; a file with
// a built-in program's name is that program's placeholder unless it holds a whole MZ image;
// any other file that starts with the MZ signature is a real .EXE, and any other .COM file a
// real .COM. Anything else is not a program DOS can load (error 11).
Result<FoundProgram, uint16_t> findProgram(ProcessKernel& k, std::string_view path, const ProgramInfo* forced);

// A real image's bytes, for 4B03h, which loads whatever file it is given.
Result<std::vector<uint8_t>, uint16_t> readProgramFile(ProcessKernel& k, std::string_view dosPath);

}  // namespace pc

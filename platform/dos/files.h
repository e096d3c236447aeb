// The DOS kernel's file part: drives mapped to host directories, paths, handles and the system
// file table, directory searches, and the character device chain behind NUL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/unique_fd.h"

namespace pc {

class DosFiles {
 public:
  // Registers its INT 21h functions with dos.setFunction; builds the device chain and fills
  // the list of lists (except the word before it).
  DosFiles(Dos& dos, Machine& m, const DosConfig& config);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // The root process: handles 0-4 = CON, CON, CON, AUX, PRN.
  void setupStandardHandles(uint16_t psp);
  // Exec: copies every handle whose file table entry is not no-inherit, raising reference
  // counts; the others are FFh.
  void inheritHandles(uint16_t parentPsp, uint16_t childPsp);
  // Termination.
  void closeAllHandles(uint16_t psp);

  struct Resolved {
    char drive;                   // 'C'
    std::string dosPath;          // canonical upper-case "C:\DIR\FILE.EXT"
    std::filesystem::path host;   // the host file or directory (empty on Z: and remote drives)
    bool onProgramDrive = false;  // Z:, the read-only drive of the built-in programs
    bool remote = false;          // a drive of a redirector (its CDS is marked remote)
    bool exists = false;
    bool isDirectory = false;
  };
  // Resolves a DOS path (relative to the current drive and directory) to its host file. The
  // DOS error (2 or 3) for an invalid name, an unmapped drive, or a path that would leave its
  // drive's host directory (through "..", or a symbolic link pointing outside).
  Result<Resolved, uint16_t> resolve(std::string_view dosPath) const;
  std::string currentDirectory(char drive) const;  // "C:\WORK", "C:\" at the root (remote drives: from the CDS)

  // The host file behind a DOS path, open (O_PATH), when the host may run it as a program: a
  // regular file that is executable on the host and that DOS did not open for writing in this
  // run (DOS takes the execute bits of any file it opens for writing, too).
  struct HostProgram {
    UniqueFd file;
    std::string name;  // its host path, for messages
  };
  std::optional<HostProgram> hostProgram(std::string_view dosPath);
  // The current directory of a mapped drive, open; none on Z: or an unmapped drive.
  UniqueFd hostDirectory(char drive);
  void consoleWrite(std::string_view cp437);  // bytes to the CON device
  // A host process's standard handles, which are those of the current process: bytes go where
  // its handle 1 leads (the console, or the file or device it was redirected to), and its
  // input is what handle 0 still reads from a file, as a host file of its own (none, for
  // /dev/null, when handle 0 is the console or another device).
  void standardOutput(std::string_view bytes);
  UniqueFd standardInputForHost();
  // Something outside DOS (a host process) may have changed files: drop what DOS keeps of them.
  void forgetHostState();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace pc

// The DOS kernel: INT 21h and its neighbours, run by host code, keeping its structures (PSPs,
// memory control blocks, environment blocks, the list of lists, device headers, the swappable
// data area) in the simulated memory. Two parts: processes and memory (process part) and
// files, directories and devices (file part, DosFiles).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/program.h"
#include "platform/machine/machine.h"

namespace pc {

class DosFiles;

struct DosConfig {
  // The version that AH=30h reports: major in the low byte, minor in the high byte (6.22 is
  // 1606h). FFFFh is reported as AX = FFFFh.
  uint16_t version = 0x1606;
  // Drive letter (upper case) to host directory. Z: is always the read-only drive of the
  // built-in programs and cannot be mapped.
  std::map<char, std::filesystem::path> drives;
  // Mapped drives whose files DOS reads but never changes (the directory that holds attached
  // CD-ROM images, whose files are the user's own): opening for writing, creating, deleting,
  // renaming, making and removing directories and setting attributes or times fail with access
  // denied.
  std::set<char> readOnlyDrives;
  // Start drive and directory, "C:\" by default.
  std::string startDirectory = "C:\\";
  // The root environment, "NAME=value" strings.
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  const ProgramRegistry* programs = nullptr;
  // Console output (the CON device, and the output of host processes). Empty: through the
  // BIOS teletype onto the screen. Set: bytes in code page 437 go to this sink instead.
  std::function<void(std::string_view)> consoleOut;
  // Notes for the host's user (a name on a drive that DOS cannot show, for example), a line
  // each. Empty: standard error.
  std::function<void(std::string_view)> hostNotes;
  // A line for each INT 21h call with its registers and result (the runner's --trace); empty:
  // no trace.
  std::function<void(std::string_view)> trace;
};

class Dos {
 public:
  Dos(Machine& m, DosConfig config);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  Machine& machine() { return m_; }
  const DosConfig& config() const { return config_; }
  DosFiles& files() { return *files_; }

  // Runs a program as a child of the root process, as AX=4B00h does, and returns its exit
  // code, or the DOS error code when it cannot be loaded (2: no such program file); with
  // `program` given, that built-in program is started under the DOS path `dosPath` without
  // looking for a file (the host runner's --as).
  Result<int, uint16_t> run(std::string_view dosPath, std::string_view tail, const ProgramInfo* program = nullptr);

  // INT 21h functions are dispatched by AH through this table; each part registers its own.
  using Function = std::function<void(Regs&)>;
  void setFunction(uint8_t ah, Function f);
  Function function(uint8_t ah) const;  // the one registered, to wrap it

  uint16_t currentPsp() const;
  void setCurrentPsp(uint16_t psp);

  // State kept in the swappable data area, shared by both parts of the kernel.
  FarPtr dta() const;
  void setDta(FarPtr dta);
  uint8_t currentDrive() const;  // 0 = A:
  void setCurrentDrive(uint8_t drive);
  uint16_t extendedError() const;
  void setExtendedError(uint16_t code);
  uint8_t inDos() const;  // DOS functions in progress

  // The PSP of the root process (the resident command interpreter's).
  uint16_t rootPsp() const;
  // Counts INT 21h calls: what DOS learnt of the host within one call holds for the whole call.
  uint64_t callSerial() const { return *callSerial_; }

 private:
  class Impl;
  Machine& m_;
  DosConfig config_;
  std::unique_ptr<DosFiles> files_;
  std::unique_ptr<Impl> impl_;
  const uint64_t* callSerial_ = nullptr;  // the kernel's count
};

}  // namespace pc

// The file part of the kernel as the process part sees it. Until the file part's header
// exists, a stand-in with the same calls keeps the process part building: no drive is
// mapped and console output goes to DosConfig::consoleOut.
#pragma once

#if __has_include("platform/dos/files.h")
#include "platform/dos/files.h"
#define PC_DOS_HAVE_FILES 1
#else
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace pc {
class DosFiles {
 public:
  DosFiles(Dos&, Machine&, const DosConfig& config) : config_(config) {}
  void setupStandardHandles(uint16_t) {}
  void inheritHandles(uint16_t, uint16_t) {}
  void closeAllHandles(uint16_t) {}
  struct Resolved {
    char drive = 'C';
    std::string dosPath;
    std::filesystem::path host;
    bool onProgramDrive = false;
    bool exists = false;
    bool isDirectory = false;
  };
  std::optional<Resolved> resolve(std::string_view dosPath) const;
  std::string currentDirectory(char drive) const { return std::string(1, drive) + ":\\"; }
  void consoleWrite(std::string_view cp437) {
    if (config_.consoleOut) config_.consoleOut(cp437);
  }

 private:
  const DosConfig& config_;
};

// Only the program drive: "Z:\NAME.EXT".
inline std::optional<DosFiles::Resolved> DosFiles::resolve(std::string_view dosPath) const {
  std::string up;
  for (char c : dosPath) up.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
  if (up.size() < 4 || up.compare(0, 3, "Z:\\") != 0) return std::nullopt;
  Resolved r;
  r.drive = 'Z';
  r.dosPath = up;
  r.onProgramDrive = true;
  r.exists = config_.programs && config_.programs->find(up.substr(3));
  return r;
}
}  // namespace pc
#endif

// ordane-pc's --cdrom: image files of the host attached to the PC the way a user of the real
// machine attaches them. The images are put into a directory of their own (hard links where
// the host allows them, else copies) that DOS sees as a read-only drive of its own (Y:, or the
// last free letter before it), and two lines run at start-up, before the command interpreter:
//   TROVELLE /Q /F:Y:\INSTALL.ISO ...   the images as units of TROVELLE's CD-ROM driver
//   CDDRIVE /D:TROV-ELL /L:D            the units as drives D:, E:... (the first free letters)
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/runner_options.h"

namespace ordane {

class CdromImages {
 public:
  CdromImages() = default;
  ~CdromImages();  // removes the directory
  CdromImages(const CdromImages&) = delete;
  CdromImages& operator=(const CdromImages&) = delete;

  // The --cdrom option for the runner.
  pc::HostOption option();
  // Puts the images in place and adds the drive and the start-up lines; what went wrong, or "".
  std::string prepare(pc::RunnerOptions& o);

  const std::filesystem::path& directory() const { return dir_; }

 private:
  std::vector<std::filesystem::path> images_;
  std::filesystem::path dir_;
};

}  // namespace ordane

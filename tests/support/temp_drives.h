// Temporary host directories for the drives of a test machine: unique across parallel test
// processes (mkdtemp), removed with everything in them at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ordane::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "ordane");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  // `rel` uses "/" ("DOS/X.TXT"): a file with its directories, a directory, a file's bytes.
  fs::path put(std::string_view rel, std::string_view content = "") const;
  fs::path dir(std::string_view rel) const;
  std::string read(std::string_view rel) const;

 private:
  fs::path path_;
};

// One directory per drive letter under a temporary root: drive('C') is root/C. A drive exists
// once something is put under it ("C/DOS/X.TXT") or it is made with dir("C").
class TempDrives : public TempDir {
 public:
  using TempDir::TempDir;
  fs::path drive(char letter) const { return path() / std::string(1, letter); }
  // Every letter A to Y that has a directory, mapped to it.
  template <typename Map>
  void mapInto(Map& drives) const {
    for (char d = 'A'; d <= 'Y'; ++d)
      if (fs::is_directory(drive(d))) drives[d] = drive(d);
  }
};

}  // namespace ordane::test

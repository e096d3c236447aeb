/*
 * Creates a uniquely named host directory, writes and reads files below it by relative path, and
 * deletes the tree on destruction.
 */
#include "tests/support/temp_drives.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ordane::test {

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so the real name is in `pattern` only after this succeeds.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With `ec`, a failed removal is ignored instead of throwing from the destructor.
  fs::remove_all(path_, ec);
}

fs::path TempDir::put(std::string_view rel, std::string_view content) const {
  fs::path p = path_ / fs::path(std::string(rel));
  fs::create_directories(p.parent_path());
  // The temporary stream closes here, so the file is flushed before its path is returned.
  std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
  return p;
}

fs::path TempDir::dir(std::string_view rel) const {
  fs::path p = path_ / fs::path(std::string(rel));
  fs::create_directories(p);
  return p;
}

std::string TempDir::read(std::string_view rel) const {
  std::ifstream in(path_ / fs::path(std::string(rel)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ordane::test

// Small ZIP archives for the tests, written with libzip, and a way to look at a host tree.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pc::test {

struct ZipEntry {
  std::string name;  // as stored, raw bytes
  std::string data;
  bool symlink = false;
};

// Entries are stored uncompressed, so that a test can find their bytes in the archive.
inline std::string makeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return "zip_open failed";
  for (const ZipEntry& e : entries) {
    zip_int64_t i = -1;
    if (e.name.back() == '/' && e.data.empty()) {
      i = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
      i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
      if (i < 0) zip_source_free(src);
    }
    if (i < 0) return std::string("zip_file_add failed: ") + zip_strerror(z);
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    if (e.symlink) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
  }
  if (zip_close(z) != 0) return std::string("zip_close failed: ") + zip_strerror(z);
  return "";
}

inline std::string readHostFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void writeHostFile(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// Every file and directory below `root` ("BIN/", "BIN/EDIT.EXE" -> content).
inline std::map<std::string, std::string> hostTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).generic_string();
    if (e.is_directory())
      tree[rel + "/"] = "";
    else
      tree[rel] = readHostFile(e.path());
  }
  return tree;
}

}  // namespace pc::test

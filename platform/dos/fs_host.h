// The host side of a mapped drive: the entries of a host directory that DOS shows, DOS
// attributes kept in the extended attribute user.DOSATTRIB, time stamps in DOS form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pc::fshost {

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrDevice = 0x40;

struct Entry {
  std::string name;   // upper-case 8.3, as DOS shows it
  std::string host;   // the host name
};

// The entries of a host directory that DOS shows, sorted by name: names that fit 8.3, unique
// when compared in upper case (two host names that differ only in case hide each other).
std::vector<Entry> listVisible(const std::filesystem::path& dir);

// The host entry shown as `name83` in `dir`, if any.
std::optional<std::string> findVisible(const std::filesystem::path& dir, const std::string& name83);

// Whether `p` (an absolute path made of existing components) lies inside `root` (a canonical
// directory) once every symbolic link is followed.
bool staysInside(const std::filesystem::path& p, const std::filesystem::path& root);

struct Info {
  bool exists = false;
  bool isDirectory = false;
  uint8_t attributes = 0;
  uint32_t size = 0;  // cut at 4 GiB - 1
  uint16_t time = 0, date = 0;
};
Info stat(const std::filesystem::path& p);

// Writes the hidden, system, archive and read-only bits (user.DOSATTRIB where supported; the
// read-only bit also as the host's owner write permission). False on a host error.
bool setAttributes(const std::filesystem::path& p, uint8_t attributes);

// DOS packed time and date of a host time stamp (local time) and back.
void toDosTime(int64_t unixSeconds, uint16_t& time, uint16_t& date);
int64_t fromDosTime(uint16_t time, uint16_t date);

// Whether the host file system at `dir` keeps user extended attributes.
bool supportsUserXattr(const std::filesystem::path& dir);

}  // namespace pc::fshost

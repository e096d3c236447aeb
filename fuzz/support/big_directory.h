// ISO 9660 images with one large directory, generated from a description of a few bytes, so
// that a harness whose inputs are small still reaches what only a large image holds: more
// entries than a 16-bit count reaches, and directories larger than the 16 MiB a reader takes.
//
// The description follows kMagic: the number of records (24 bits, modulo kMaxRecords + 1), a byte
// of Style bits, the length of the long names, then bytes laid over the directory's records
// from its first byte on, as damage. Files are named F000000.DAT on, in order; with the style's
// bits every 16th record repeats the name before it in lower case (the same DOS name), every
// 8th has a long name that is no DOS name, every 32nd is a subdirectory (an empty one, D000000
// on), every 4th is hidden. The directory is \BIG, or the root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

struct BigDirectory {
  static constexpr std::string_view kMagic = "BIG!";
  static constexpr uint32_t kMaxRecords = 250000;  // with long names, past 16 MiB
  enum Style : uint8_t {
    kRepeats = 0x01,
    kLongNames = 0x02,
    kSubdirectories = 0x04,
    kHidden = 0x08,
    kInRoot = 0x10,
  };

  uint32_t records = 0;
  uint8_t style = 0;
  uint8_t longName = 0;  // the length of a long name, 9 to 200
  std::string_view damage;

  // The directory as DOS names it, with its backslash ("D:\BIG\").
  std::string dosPath(char drive) const;
  // The records that DOS shows (a DOS name, not a repeat), and the name of the last of them;
  // what an undamaged directory of at most 16 MiB gives.
  uint32_t shown() const;
  std::string lastShown() const;
  bool fitsReader() const;  // the directory is no larger than a reader takes
};

// The description in an input that starts with the magic; nothing for any other input.
std::optional<BigDirectory> describedDirectory(std::string_view input);

// The whole image, from sector 0.
std::string generateImage(const BigDirectory& d);

}  // namespace fuzz

// CDREAD's reading of volume descriptors and directory records, damaged ones included.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/programs/cdread_volume.h"

namespace pc::cdread {
namespace {

// Feeds hand-made directory records and volume descriptors to the parsing functions directly,
// without DOS or a driver. record() makes one record and sectorOf() packs records from the start
// of a zero-filled sector, whose first zero length byte then ends the list. The directory tests
// pass such sectors, some of them damaged, to parseDirectory, and the descriptor test alters a
// single sector step by step between calls.
std::vector<uint8_t> record(const std::string& name, uint32_t extent, uint32_t size, uint8_t flags,
                            bool highSierra = false) {
  // The length is rounded up to an even number: "SUB" gives (33 + 3 + 1) & ~1 = 36, a one-byte
  // name 34. It must fit the single length byte below.
  std::vector<uint8_t> r((33 + name.size() + 1) & ~size_t(1), 0);
  r[0] = uint8_t(r.size());
  // Only the low-byte-first copies are filled in; the high-byte-first ones stay zero.
  for (int i = 0; i < 4; ++i) {
    r[2 + i] = uint8_t(extent >> (8 * i));
    r[10 + i] = uint8_t(size >> (8 * i));
  }
  r[highSierra ? 24 : 25] = flags;
  r[32] = uint8_t(name.size());
  std::memcpy(r.data() + 33, name.data(), name.size());
  return r;
}

// The records together must not exceed 2048 bytes, as they are copied without a check.
std::vector<uint8_t> sectorOf(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> s(2048, 0);
  size_t pos = 0;
  for (const auto& r : records) {
    std::memcpy(s.data() + pos, r.data(), r.size());
    pos += r.size();
  }
  return s;
}

TEST(Directory, NamesSizesAndKinds) {
  // The names 0 and 1 stand for the directory itself and its parent. Both are left out of the
  // result, so five records give three entries.
  auto s = sectorOf({record(std::string(1, '\0'), 20, 2048, 2), record(std::string(1, '\1'), 20, 2048, 2),
                     record("FILE.TXT;1", 30, 1234, 0), record("NOEXT.;1", 31, 5, 0), record("SUB", 40, 2048, 2)});
  auto e = parseDirectory(s, VolumeFormat::Iso9660, 2048);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].name, "FILE.TXT");
  // Extents count logical blocks while start is a byte offset, here 30 * 2048 = 61440.
  EXPECT_EQ(e[0].start, 30u * 2048);
  EXPECT_EQ(e[0].size, 1234u);
  EXPECT_FALSE(e[0].directory);
  EXPECT_EQ(e[1].name, "NOEXT");
  EXPECT_EQ(e[2].name, "SUB");
  EXPECT_TRUE(e[2].directory);
}

// Logical blocks smaller than a sector only place the data: the records of a sector run on past
// the block's end, and the next sector's begin at its start.
TEST(Directory, RecordsRunToTheEndOfTheSectorWhateverTheBlockSize) {
  std::vector<std::vector<uint8_t>> records;
  // Each record takes 46 bytes, so the twelfth begins at 11 * 46 = 506 and crosses the end of a
  // 512-byte block. A parser that stopped there would lose the rest.
  for (int i = 0; i < 20; ++i) records.push_back(record("FILE" + std::to_string(i + 10) + ".TXT;1", 100 + i, 7, 0));
  std::vector<uint8_t> data = sectorOf(records);
  auto second = sectorOf({record("LAST.TXT;1", 200, 9, 0)});
  data.insert(data.end(), second.begin(), second.end());
  for (uint32_t blockSize : {512u, 1024u, 2048u}) {
    auto e = parseDirectory(data, VolumeFormat::Iso9660, blockSize);
    ASSERT_EQ(e.size(), 21u) << blockSize;
    EXPECT_EQ(e[19].name, "FILE29.TXT") << blockSize;
    EXPECT_EQ(e[19].start, 119 * blockSize) << blockSize;
    EXPECT_EQ(e[20].name, "LAST.TXT") << blockSize;
  }
}

TEST(Directory, HighSierraFlagsAreOneByteEarlier) {
  auto s = sectorOf({record("SUB", 40, 2048, 2, true)});
  auto e = parseDirectory(s, VolumeFormat::HighSierra, 2048);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(e[0].directory);
  // Read as ISO 9660, the flags come from offset 25, which is zero here, so the same record looks
  // like a file.
  EXPECT_FALSE(parseDirectory(s, VolumeFormat::Iso9660, 2048)[0].directory);
}

TEST(Directory, DamagedRecordsEndTheirSectorOnly) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"length shorter than a record", [](auto& s) { s[0] = 20; }},
      {"name longer than the record", [](auto& s) { s[32] = 200; }},
      {"empty name", [](auto& s) { s[32] = 0; }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data = sectorOf({record("A.TXT;1", 30, 10, 0), record("B.TXT;1", 31, 10, 0)});
    // The damage hits A.TXT, the first record. Its length no longer leads reliably to the next
    // one, so B.TXT is given up too and parsing resumes at the next sector with C.TXT.
    c.damage(data);
    auto second = sectorOf({record("C.TXT;1", 32, 10, 0)});
    data.insert(data.end(), second.begin(), second.end());
    auto e = parseDirectory(data, VolumeFormat::Iso9660, 2048);
    ASSERT_EQ(e.size(), 1u) << c.what;
    EXPECT_EQ(e[0].name, "C.TXT") << c.what;
  }
}

TEST(Directory, RecordAtTheVeryEndOfTheDataIsBounded) {
  std::vector<uint8_t> data = sectorOf({});
  // The 40 bytes left could hold the 33 fixed bytes and a five-byte name, but the record claims
  // 60, so it must be dropped instead of read past the end.
  data.resize(2048 + 40, 0);  // a short last piece
  data[2048] = 60;            // claims more than is there
  data[2048 + 32] = 5;
  EXPECT_TRUE(parseDirectory(data, VolumeFormat::Iso9660, 2048).empty());
}

TEST(Descriptor, KindsAndPrimaryVolume) {
  std::vector<uint8_t> s(2048, 0);
  EXPECT_EQ(classifyDescriptor(s), DescriptorKind::NotADescriptor);
  s[0] = 1;
  std::memcpy(s.data() + 1, "CD001", 5);
  s[80] = 0x10;  // 16 sectors
  s[128] = 0x00;
  s[129] = 0x08;  // 2048-byte blocks
  auto root = record(std::string(1, '\0'), 18, 2048, 2);
  // The root directory's record is embedded in the descriptor at offset 156.
  std::memcpy(s.data() + 156, root.data(), root.size());
  // The label is padded with blanks, which the parser has to strip.
  std::memcpy(s.data() + 40, "LABEL   ", 8);
  auto v = parsePrimaryDescriptor(s);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->sectors, 16u);
  EXPECT_EQ(v->label, "LABEL");
  EXPECT_EQ(v->root.start, 18u * 2048);
  // The size is stored low byte first: 00h 07h is 0700h = 1792.
  s[129] = 0x07;  // 1792-byte blocks: not a block size of a CD
  EXPECT_FALSE(parsePrimaryDescriptor(s));
  // The identifier stays the same; the type byte alone turns the sector into a terminator.
  s[0] = 255;
  EXPECT_EQ(classifyDescriptor(s), DescriptorKind::Terminator);
}

}  // namespace
}  // namespace pc::cdread

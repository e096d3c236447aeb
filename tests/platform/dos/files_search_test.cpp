// FindFirst/FindNext into the DTA: attribute masks, the volume label, "." and "..", the
// 43-byte layout, errors, and a search continued from a copied DTA.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/dos/fs_host.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

// One match decoded from the DTA. It is a copy because the next 4Fh overwrites the same record.
struct Entry {
  std::string name;
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t time = 0, date = 0;
};

class FilesSearch : public FilesFixture {
 protected:
  static constexpr uint16_t kDtaSeg = 0x8100;

  // Function 1Ah points the DTA at kDtaSeg:0, the address findAll reads from. A test that moves
  // the DTA has to read its matches through entryAt with its own address.
  void SetUp() override {
    FilesFixture::SetUp();
    Regs r;
    r.ds = kDtaSeg;
    r.dx = 0;
    call(0x1A00, r);
  }
  // Offsets are those of the DOS search record. The name field is 13 bytes, 8 + dot + 3 + a zero
  // byte, so it ends at 1Eh + 13 = 43, the size of the whole record.
  Entry entryAt(FarPtr dta) {
    Entry e;
    e.attributes = m.mem().rb(dta + 0x15);
    e.time = m.mem().rw(dta + 0x16);
    e.date = m.mem().rw(dta + 0x18);
    e.size = m.mem().rd(dta + 0x1A);
    e.name = m.mem().readz(dta + 0x1E, 13);
    return e;
  }
  // Every match, in order (at most a little over `limit`); `error` gets the error that ended the walk.
  std::vector<Entry> findAll(std::string_view pattern, uint8_t mask, uint16_t* error = nullptr, size_t limit = 1000) {
    std::vector<Entry> out;
    Regs in;
    in.cx = mask;
    Regs r = callPath(0x4E00, pattern, in);
    while (!r.cf()) {
      out.push_back(entryAt(FarPtr(kDtaSeg, 0)));
      r = call(0x4F00);
      // The test follows both the push and the next 4Fh, so a limit of 1000 stops the walk with
      // 1,001 entries. AX may then come from a call that succeeded, so `error` means something
      // only when the walk ended by itself.
      if (out.size() > limit) break;
    }
    if (error) *error = r.ax;
    return out;
  }
  static std::vector<std::string> names(const std::vector<Entry>& v) {
    std::vector<std::string> out;
    for (auto& e : v) out.push_back(e.name);
    return out;
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void setAttr(const std::string& dosName, uint16_t attr) {
    Regs in;
    in.cx = attr;
    ASSERT_EQ(err(callPath(0x4301, dosName, in)), 0) << dosName;
  }
};

TEST_F(FilesSearch, AttributeMasksSelectEntries) {
  // Hidden and system are kept in an extended attribute, so without those the masks would have
  // nothing to select.
  if (!fshost::supportsUserXattr(c.path())) GTEST_SKIP() << "no user extended attributes here";
  writeFile("PLAIN.TXT", "12345");
  writeFile("HIDDEN.TXT", "");
  writeFile("SYSTEM.SYS", "");
  std::filesystem::create_directory(c.path() / "DIR");
  setAttr("HIDDEN.TXT", 0x02);
  setAttr("SYSTEM.SYS", 0x04);
  struct Case {
    uint8_t mask;
    std::vector<std::string> expected;
  };
  // The label is read from the drive rather than written here. Mask 08h alone returns just the
  // label, so the first entry is the one wanted.
  const std::string label = names(findAll("*.*", 0x08)).at(0);
  const Case cases[] = {
      {0x00, {"PLAIN.TXT"}},
      {0x01 | 0x20, {"PLAIN.TXT"}},  // read-only and archive do not narrow the search
      {0x02, {"HIDDEN.TXT", "PLAIN.TXT"}},
      {0x04, {"PLAIN.TXT", "SYSTEM.SYS"}},
      {0x10, {"DIR", "PLAIN.TXT"}},
      {0x08, {label}},  // the label alone
      {0x3F, {label, "DIR", "HIDDEN.TXT", "PLAIN.TXT", "SYSTEM.SYS"}},
  };
  for (const auto& k : cases) EXPECT_EQ(names(findAll("*.*", k.mask)), k.expected) << "mask " << int(k.mask);
  // 16h admits hidden, system and directory entries, but the pattern still has to match:
  // SYSTEM.SYS and DIR drop out.
  EXPECT_EQ(names(findAll("*.TXT", 0x16)), (std::vector<std::string>{"HIDDEN.TXT", "PLAIN.TXT"}));
  EXPECT_EQ(names(findAll("P?AIN.*", 0)), (std::vector<std::string>{"PLAIN.TXT"}));
}

// The attributes of a large directory's files are fetched side by side when a search first
// walks it, then when the program asks for them one by one: either way each file shows its own.
TEST_F(FilesSearch, EveryFileOfALargeDirectoryShowsItsOwnSizeAndAttributes) {
  bool xattrs = fshost::supportsUserXattr(c.path());
  std::filesystem::create_directories(c.path() / "MANY");
  std::filesystem::create_directories(c.path() / "PROBED");
  auto put = [&](const std::string& dir, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.DAT", i);
    // File i holds i bytes, so a size delivered with the wrong name shows up at once.
    std::ofstream(c.path() / dir / name) << std::string(size_t(i), 'x');
    if (xattrs && i % 3 == 0) fshost::setAttributes(c.path() / dir / name, dosattr::kHidden | dosattr::kArchive);
    return std::string(name);
  };
  for (int i = 0; i < 60; ++i) {
    put("MANY", i);
    put("PROBED", i);
  }
  auto hidden = [&](int i) { return xattrs && i % 3 == 0; };
  // Mask 02h lets the hidden files in and leaves out "." and "..", so found[i] is the file
  // numbered i.
  auto found = findAll("C:\\MANY\\*.*", 0x02);
  ASSERT_EQ(found.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(found[size_t(i)].name);
    EXPECT_EQ(found[size_t(i)].size, uint32_t(i));
    // 22h is hidden plus archive, set on every third file. The others have nothing stored and show
    // archive alone, 20h.
    EXPECT_EQ(found[size_t(i)].attributes, hidden(i) ? 0x22 : 0x20);
  }
  // PROBED has not been searched before this loop, so the walk through MANY cannot have supplied
  // its attributes.
  for (int i = 59; i >= 0; --i) {  // one by one, by name
    char name[32];
    std::snprintf(name, sizeof name, "C:\\PROBED\\F%03d.DAT", i);
    auto one = findAll(name, 0x02);
    ASSERT_EQ(one.size(), 1u) << name;
    EXPECT_EQ(one[0].size, uint32_t(i)) << name;
    EXPECT_EQ(one[0].attributes, hidden(i) ? 0x22 : 0x20) << name;
  }
}

TEST_F(FilesSearch, ADirectoryOfMoreEntriesThanASixteenBitCountIsSearchedWhole) {
  // With ".", ".." and the label's place, 65,533 entries pass what 16 bits count.
  constexpr int kFiles = 65540;
  std::filesystem::create_directories(c.path() / "BIG");
  int dir = ::open((c.path() / "BIG").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    // Five hex digits keep the name within 8.3 and make name order equal creation order: the last
    // index, 65539, is 10003h and gives F10003.TXT.
    std::snprintf(name, sizeof name, "F%05X.TXT", i);
    int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    bool last = i == kFiles - 1;
    // Only the last file has content, so its size of 4 and its text prove that the entry past the
    // 16-bit range is really the one reached.
    ssize_t put = last ? ::write(fd, "last", 4) : 0;
    ::close(fd);
    ASSERT_EQ(put, last ? 4 : 0);
  }
  ::close(dir);

  uint16_t error = 0;
  // The limit lies above the 65,542 entries expected, so the walk ends with DOS's own error 18 and
  // not with the limit.
  auto all = findAll("C:\\BIG\\*.*", 0x10, &error, kFiles + 10);
  ASSERT_EQ(all.size(), kFiles + 2u);
  EXPECT_EQ(error, 18);
  EXPECT_EQ(all[2].name, "F00000.TXT");
  EXPECT_EQ(all.back().name, "F10003.TXT");
  EXPECT_EQ(all.back().size, 4u);
  // These four have indexes 65536 to 65539. Cut to 16 bits they would become 0 to 3 and name
  // F00000.TXT to F00003.TXT instead.
  EXPECT_EQ(names(findAll("C:\\BIG\\F1000?.TXT", 0)),
            (std::vector<std::string>{"F10000.TXT", "F10001.TXT", "F10002.TXT", "F10003.TXT"}));
  auto last = findAll("C:\\BIG\\F10003.TXT", 0, &error);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(error, 18);
  int h = open("C:\\BIG\\F10003.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(read(h, 10), "last");
  close(h);
  // A first search without a match reports 2, while 18 means that a search which did match has run
  // out.
  EXPECT_TRUE(findAll("C:\\BIG\\NOSUCH.TXT", 0, &error).empty());
  EXPECT_EQ(error, 2);
}

TEST_F(FilesSearch, FillsTheDtaLayout) {
  // The host name is in lower case, yet DOS must find it and report it in upper case.
  writeFile("sized.dat", std::string(1234, 'x'));
  auto found = findAll("SIZED.DAT", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "SIZED.DAT");
  EXPECT_EQ(found[0].size, 1234u);
  EXPECT_EQ(found[0].attributes, 0x20);
  struct stat st;
  ASSERT_EQ(::stat((c.path() / "sized.dat").c_str(), &st), 0);
  uint16_t t = 0, d = 0;
  fshost::toDosTime(st.st_mtime, t, d);
  EXPECT_EQ(found[0].time, t);
  EXPECT_EQ(found[0].date, d);
  EXPECT_EQ(m.mem().rb(FarPtr(kDtaSeg, 0x1E + 9)), 0);  // ASCIIZ
}

TEST_F(FilesSearch, SubdirectoriesHoldDotEntries) {
  std::filesystem::create_directories(c.path() / "SUB" / "INNER");
  writeFile("SUB/F.TXT", "");
  // The dot entries are directories, so they appear only when the mask has 10h.
  EXPECT_EQ(names(findAll("SUB\\*.*", 0x10)), (std::vector<std::string>{".", "..", "F.TXT", "INNER"}));
  EXPECT_EQ(names(findAll("SUB\\*.*", 0x00)), (std::vector<std::string>{"F.TXT"}));
  EXPECT_EQ(names(findAll("SUB\\*.*", 0x08)), (std::vector<std::string>{}));  // no label below the root
  auto dirs = findAll("SUB\\*.*", 0x10);
  EXPECT_EQ(dirs[0].attributes, 0x10);
}

TEST_F(FilesSearch, ErrorsAndTheEndOfTheSearch) {
  writeFile("ONE.TXT", "");
  uint16_t error = 0;
  EXPECT_TRUE(findAll("*.BAK", 0, &error).empty());
  EXPECT_EQ(error, 2);
  EXPECT_TRUE(findAll("NODIR\\*.*", 0, &error).empty());
  EXPECT_EQ(error, 3);
  EXPECT_EQ(findAll("*.TXT", 0, &error).size(), 1u);
  EXPECT_EQ(error, 18);
  // A DTA that no search filled.
  m.mem().fill(FarPtr(kDtaSeg, 0).linear(), 43, 0x5A);
  EXPECT_EQ(err(call(0x4F00)), 18);
}

TEST_F(FilesSearch, ACopiedDtaContinuesTheSearch) {
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) writeFile(n, "");
  Regs in;
  in.cx = 0;
  // The calls are made directly because findAll would run the search to its end, and here it must
  // stop after the first match.
  ASSERT_EQ(err(callPath(0x4E00, "*.TXT", in)), 0);
  EXPECT_EQ(entryAt(FarPtr(kDtaSeg, 0)).name, "A.TXT");
  // Move the search record elsewhere, as a program keeping it in a local variable does.
  m.mem().copy(FarPtr(0x8200, 0).linear(), FarPtr(kDtaSeg, 0).linear(), 43);
  Regs d;
  d.ds = 0x8200;
  d.dx = 0;
  call(0x1A00, d);
  ASSERT_EQ(err(call(0x4F00)), 0);
  EXPECT_EQ(entryAt(FarPtr(0x8200, 0)).name, "B.TXT");
  // The old record is independent: it continues from where it was.
  d.ds = kDtaSeg;
  call(0x1A00, d);
  ASSERT_EQ(err(call(0x4F00)), 0);
  EXPECT_EQ(entryAt(FarPtr(kDtaSeg, 0)).name, "B.TXT");
}

TEST_F(FilesSearch, ARecordAtTheEndOfItsSegmentWrapsAsTheCpuSeesIt) {
  for (const char* n : {"A.TXT", "B.TXT"}) writeFile(n, "12");
  // Offsets wrap at 64 KB: the attribute at FFF0h + 15h lands at 0005h, the size at 000Ah. Only
  // the first 16 bytes of the record stay at the segment's end.
  const FarPtr dta(kDtaSeg, 0xFFF0);  // the name lies at offset 0Eh
  Regs d;
  d.ds = dta.seg;
  d.dx = dta.off;
  call(0x1A00, d);
  Regs in;
  in.cx = 0;
  ASSERT_EQ(err(callPath(0x4E00, "*.TXT", in)), 0);
  EXPECT_EQ(entryAt(dta).name, "A.TXT");
  EXPECT_EQ(entryAt(dta).size, 2u);
  EXPECT_EQ(m.mem().rb(FarPtr(kDtaSeg, 0x000E)), 'A') << "the name wrapped to the segment's start";
  ASSERT_EQ(err(call(0x4F00)), 0);
  EXPECT_EQ(entryAt(dta).name, "B.TXT");
  EXPECT_EQ(err(call(0x4F00)), 18);
}

TEST_F(FilesSearch, ASearchedDirectoryTooDeepForAPathStaysUnusable) {
  // A directory of 74 characters can be searched as a directory, but no file may be opened
  // through it, before the search or after it.
  std::filesystem::path host = c.path();
  std::string deep = "C:";
  for (char d = 'A'; d <= 'H'; ++d) {
    host /= std::string(8, d);
    deep += "\\" + std::string(8, d);
  }
  std::filesystem::create_directories(host);
  // The file exists on the host, so a refusal to open it comes from the path and not from a
  // missing file.
  std::ofstream(host / "F.TXT") << "f";
  for (int round = 0; round < 2; ++round) {
    // The result is dropped: the search is made for what it may leave behind for the open that
    // follows.
    findAll(deep + "\\*.*", 0x3F);
    EXPECT_EQ(open(deep + "\\F.TXT"), -3) << round;
  }
}

TEST_F(FilesSearch, ADeviceNameFindsTheDevice) {
  uint16_t error = 0;
  // A device is found even with mask 0, although its attribute is 40h, and it is the only match,
  // so the next call gives 18.
  auto found = findAll("C:\\NUL", 0, &error);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "NUL");
  EXPECT_EQ(found[0].attributes, 0x40);
  EXPECT_EQ(error, 18);
  // The directory before a device name must exist, whatever the mask.
  EXPECT_TRUE(findAll("C:\\NODIR\\NUL", 0x3F).empty());
}

TEST_F(FilesSearch, ProgramDriveListsThePrograms) {
  // The programs are added in reverse name order to show that the listing is sorted. Their bodies
  // do not matter here, since nothing runs them.
  addProgram("KAVELO.EXE", [](Machine&, Regs&, Program&) { return 0; });
  addProgram("COMMAND.COM", [](Machine&, Regs&, Program&) { return 0; });
  auto all = findAll("Z:\\*.*", 0x3F);
  EXPECT_EQ(names(all), (std::vector<std::string>{"COMMAND.COM", "KAVELO.EXE"}));
  // 21h is read-only plus archive.
  EXPECT_EQ(all.at(0).attributes, 0x21);
  EXPECT_GT(all.at(0).size, 0u);
}

}  // namespace
}  // namespace pc::test

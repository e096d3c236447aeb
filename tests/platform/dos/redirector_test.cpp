// Remote drives: a drive whose CDS is marked remote is served through INT 2Fh AH=11h. A small
// redirector of the test answers for R: from a table of files and records every call with
// what DOS had put in the swappable data area for it.
#include <map>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/dos/files.h"
#include "platform/dos/layout.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

// Answers for drive R: from a table of files, through a handler on INT 2Fh, while the tests use
// the drive with ordinary INT 21h calls. DOS leaves the qualified names and search data in the
// swappable data area and points ES:DI at the SFT entry; serve() notes all this in calls and then
// fills in the entry, the DTA or the registers, or fails. SetUp marks the drive's CDS remote,
// which is what sends its calls here. Tests look both at what the redirector was asked and at what
// the program got back.
struct RemoteFile {
  std::string data;
  uint8_t attributes = dosattr::kReadOnly;
};

// A copy of what one call brought along, taken at once because DOS uses the same places in the
// data area for the next call.
struct Call {
  uint8_t function = 0;
  std::string name1, name2, fcb;
  uint8_t searchAttributes = 0;
  FarPtr entry;  // ES:DI
  uint16_t cx = 0;
};

class RedirectorTest : public FilesFixture {
 protected:
  static constexpr FarPtr kHandler{0x7F00, 0x0000};
  static constexpr FarPtr kSda{doslayout::kSdaSeg, 0};

  void SetUp() override {
    FilesFixture::SetUp();
    files["R:\\DIR"] = {"", dosattr::kDirectory};
    files["R:\\DIR\\FILE.TXT"] = {"hello remote world", dosattr::kReadOnly};
    files["R:\\DIR\\NOTES.TXT"] = {"notes", dosattr::kReadOnly | dosattr::kArchive};
    std::string big;
    // The text repeats every 23 bytes, so a read from a wrong offset shows: offset 1000 holds 'L',
    // 1001 holds 'M'.
    for (int i = 0; i < 5000; ++i) big += char('A' + i % 23);
    files["R:\\TOP.BIN"] = {big, dosattr::kArchive};
    // Taken once from the table as it stands here; a file added later must be appended to order by
    // hand or searches won't see it.
    for (const auto& [name, f] : files) order.push_back(name);
    m.setVector(0x2F, m.placeEntry(kHandler, [this](Regs& r) { serve(r); }));
    markRemote('R');
  }

  // The list of lists holds the far pointer to the CDS array at 16h. Entries follow in drive
  // order, so R: is entry 17.
  FarPtr cds(char drive) {
    Regs r = call(0x5200);
    return m.mem().rfar(FarPtr(r.es, uint16_t(r.bx + 0x16))) + uint16_t((drive - 'A') * cds::kEntrySize);
  }
  // Writes the root as current directory and replaces the whole flags word, so flags set before
  // are gone.
  void markRemote(char drive) {
    FarPtr e = cds(drive);
    m.mem().writez(e + cds::kPath, std::string(1, drive) + ":\\");
    m.mem().ww(e + cds::kFlags, cds::kRemote | cds::kPhysical);
  }

  std::string sdaText(uint16_t off, size_t n = 128) { return m.mem().readz(kSda + off, n); }

  // Splits at the first dot and pads with blanks: "FILE.TXT" becomes "FILE    TXT". Longer parts
  // are cut to 8 and 3, and case is left alone, so names must come in upper case.
  static std::array<char, 11> fcbOf(const std::string& leaf) {
    std::array<char, 11> f;
    f.fill(' ');
    size_t dot = leaf.find('.');
    std::string base = leaf.substr(0, dot), ext = dot == std::string::npos ? "" : leaf.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i) f[i] = base[i];
    for (size_t i = 0; i < ext.size() && i < 3; ++i) f[8 + i] = ext[i];
    return f;
  }
  static std::string leafOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
  // The root keeps its backslash: "R:\TOP.BIN" gives "R:\", while "R:\DIR\FILE.TXT" gives
  // "R:\DIR". Without this, names in the root would not compare equal to the directory searched.
  static std::string dirOf(const std::string& path) {
    std::string d = path.substr(0, path.rfind('\\'));
    return d.size() == 2 ? d + "\\" : d;
  }

  void fail(Regs& r, uint16_t code) {
    r.setCf(true);
    r.ax = code;
  }

  // The entries of a directory in their order.
  std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> out;
    // A search remembers its place as an index into this result, so order must not change for that
    // directory while a search goes on.
    for (const auto& name : order)
      if (dirOf(name) == dir) out.push_back(name);
    return out;
  }

  // Fills the SDA's found entry with entries[i..] matching; the index after it, or -1.
  int findFrom(const std::vector<std::string>& entries, size_t i, const std::array<char, 11>& tmpl, uint8_t mask) {
    Memory& mem = m.mem();
    for (; i < entries.size(); ++i) {
      const RemoteFile& f = files[entries[i]];
      // Only the directory bit filters. A read-only file is found whatever the mask says.
      if ((f.attributes & dosattr::kDirectory) && !(mask & dosattr::kDirectory)) continue;
      auto fcb = fcbOf(leafOf(entries[i]));
      bool match = true;
      // A '?' also matches the padding blanks, so eight of them fit "FILE" as well as a full name.
      for (size_t k = 0; k < 11; ++k) match = match && (tmpl[k] == '?' || tmpl[k] == fcb[k]);
      if (!match) continue;
      FarPtr found = kSda + sda::kFoundEntry;
      for (uint16_t k = 0; k < 11; ++k) mem.wb(found + k, uint8_t(fcb[k]));
      mem.wb(found + direntry::kAttribute, f.attributes);
      // The same fixed time and date are given on open, so a file shows one stamp by either way.
      mem.ww(found + direntry::kTime, 0x6000);
      mem.ww(found + direntry::kDate, 0x2C21);
      mem.wd(found + direntry::kSize, uint32_t(f.data.size()));
      // One past the match, so that it can be stored as it is for the next call to start from.
      return int(i + 1);
    }
    return -1;
  }

  void serve(Regs& r) {
    // Other users of INT 2Fh are left untouched and are not recorded.
    if (r.ah != redir::kFunction) return;
    Memory& mem = m.mem();
    Call c;
    c.function = r.al;
    c.name1 = sdaText(sda::kFileName1);
    c.name2 = sdaText(sda::kFileName2);
    for (uint16_t i = 0; i < 11; ++i) c.fcb += char(mem.rb(kSda + uint16_t(sda::kFcbName1 + i)));
    c.searchAttributes = mem.rb(kSda + sda::kSearchAttributes);
    c.entry = FarPtr(r.es, r.di);
    c.cx = r.cx;
    calls.push_back(c);
    // Success is the default; fail() sets carry again. The call is already recorded by now, so one
    // answered with a forced error is still seen by the tests.
    r.setCf(false);
    if (auto it = answers.find(r.al); it != answers.end()) return fail(r, it->second);
    FarPtr e(r.es, r.di);
    auto it = files.find(c.name1);
    switch (r.al) {
      case redir::kGetAttributes:
        // The root has no entry in the table, so it is let through by name and reported as a
        // directory.
        if (it == files.end() && c.name1 != "R:\\") return fail(r, doserr::kFileNotFound);
        r.ax = it == files.end() ? dosattr::kDirectory : it->second.attributes;
        return;
      case redir::kChangeDirectory:
        if (c.name1 != "R:\\" && (it == files.end() || !(it->second.attributes & dosattr::kDirectory)))
          return fail(r, doserr::kPathNotFound);
        return;
      case redir::kOpen: {
        if (it == files.end()) return fail(r, doserr::kFileNotFound);
        // The low three bits are the access mode and only 0, reading, is accepted: mode 2 is
        // refused.
        if ((r.cx & 7) != 0 || (it->second.attributes & dosattr::kDirectory)) return fail(r, doserr::kAccessDenied);
        mem.wb(e + sft::kAttribute, it->second.attributes);
        mem.ww(e + sft::kInfo, uint16_t(dosinfo::kRemote | dosinfo::kNotWritten | ('R' - 'A')));
        mem.wd(e + sft::kSize, uint32_t(it->second.data.size()));
        mem.ww(e + sft::kTime, 0x6000);
        mem.ww(e + sft::kDate, 0x2C21);
        auto fcb = fcbOf(leafOf(c.name1));
        for (uint16_t k = 0; k < 11; ++k) mem.wb(e + uint16_t(sft::kName + k), uint8_t(fcb[k]));
        // The file's place in the sorted table serves as its cluster, and a read finds the file by
        // it. Adding or removing names while a file is open could make the number mean another
        // file.
        mem.ww(e + sft::kFirstCluster, uint16_t(std::distance(files.begin(), it)));
        return;
      }
      // The redirector, not DOS, counts the entry's users down, so each close lowers the count by
      // exactly one.
      case redir::kClose: mem.ww(e + sft::kRefs, uint16_t(mem.rw(e + sft::kRefs) - 1)); return;
      case redir::kRead: {
        auto f = std::next(files.begin(), mem.rw(e + sft::kFirstCluster));
        uint32_t pos = mem.rd(e + sft::kPosition);
        uint16_t n = 0;
        // DOS has put the caller's buffer into the DTA field for the length of the read.
        FarPtr dta = mem.rfar(kSda + sda::kDta);
        // Stops at the count or the end of the data: at 4993 of 5000 a read of 100 gives 7 bytes.
        // At the end it gives 0 with carry clear, which is no error.
        while (n < r.cx && pos + n < f->second.data.size()) {
          mem.wb(dta + n, uint8_t(f->second.data[pos + n]));
          ++n;
        }
        mem.wd(e + sft::kPosition, pos + n);
        r.cx = n;
        return;
      }
      case redir::kSeekFromEnd: {
        // CX:DX is a signed distance, added with wraparound: 5000 + 0xFFFFFFF9 is 4993, seven
        // bytes before the end.
        uint32_t pos = mem.rd(e + sft::kSize) + ((uint32_t(r.cx) << 16) | r.dx);
        mem.wd(e + sft::kPosition, pos);
        r.ax = uint16_t(pos);
        r.dx = uint16_t(pos >> 16);
        return;
      }
      case redir::kFindFirst:
      case redir::kFindNext: {
        FarPtr dta = mem.rfar(kSda + sda::kDta);
        std::string dir;
        size_t next = 0;
        if (r.al == redir::kFindFirst) {
          dir = dirOf(c.name1);
          dirs.push_back(dir);
          // The path itself does not fit the record, so its index in dirs goes there. dirs only
          // grows, which keeps the index good for later calls.
          mem.ww(dta + sdb::kOwn, uint16_t(dirs.size() - 1));
        } else {
          // Everything needed to go on comes from the record at the current DTA, so a program may
          // move the record between calls.
          dir = dirs.at(mem.rw(dta + sdb::kOwn));
          next = mem.rw(dta + sdb::kEntry);
        }
        std::array<char, 11> tmpl;
        // Read from the record for the first call too, so DOS must have written the template and
        // attributes there before calling.
        for (uint16_t k = 0; k < 11; ++k) tmpl[k] = char(mem.rb(dta + uint16_t(sdb::kTemplate + k)));
        int after = findFrom(entriesOf(dir), next, tmpl, mem.rb(dta + sdb::kAttributes));
        if (after < 0) return fail(r, doserr::kNoMoreFiles);
        // Written only after a match; when nothing more is found the record keeps its old
        // position.
        mem.ww(dta + sdb::kEntry, uint16_t(after));
        return;
      }
      case redir::kDiskInfo:
        // Handed over as sectors per cluster, media byte, total clusters, bytes per sector and
        // free clusters. Function 36h returns total and free the other way round, in DX and BX.
        r.al = 1;
        r.ah = 0xF8;
        r.bx = 300;
        r.cx = 2048;
        r.dx = 0;
        return;
      default: return fail(r, doserr::kAccessDenied);  // read-only
    }
  }

  std::map<std::string, RemoteFile> files;
  std::vector<std::string> order;
  std::vector<std::string> dirs;
  // An entry stays in force until the test takes it out, for each later call of that function.
  std::map<uint8_t, uint16_t> answers;  // a function answered with this error
  std::vector<Call> calls;
};

TEST_F(RedirectorTest, CallsOnTheDriveReachTheRedirectorWithTheirQualifiedNames) {
  // Gives R: a current directory for the names below such as "R:NEW.TXT", which have a drive but
  // no leading backslash.
  ASSERT_EQ(err(callPath(0x3B00, "R:\\DIR")), 0);
  struct Case {
    uint16_t ax;
    std::string path;
    uint8_t function;
    std::string name1;
  };
  // The last case moves R: back to its root, so cases that rely on DIR have to stand before it.
  const Case cases[] = {
      {0x3D00, "R:\\DIR\\FILE.TXT", redir::kOpen, "R:\\DIR\\FILE.TXT"},
      {0x4300, "r:file.txt", redir::kGetAttributes, "R:\\DIR\\FILE.TXT"},
      {0x4300, "R:..\\TOP.BIN", redir::kGetAttributes, "R:\\TOP.BIN"},
      {0x4301, "R:\\top.bin", redir::kSetAttributes, "R:\\TOP.BIN"},
      {0x3C00, "R:NEW.TXT", redir::kCreate, "R:\\DIR\\NEW.TXT"},
      {0x5B00, "R:\\NEW.TXT", redir::kExtendedOpen, "R:\\NEW.TXT"},
      {0x4100, "R:\\DIR\\FILE.TXT", redir::kDelete, "R:\\DIR\\FILE.TXT"},
      {0x3900, "R:\\SUB", redir::kMakeDirectory, "R:\\SUB"},
      {0x3A00, "R:\\DIR\\.\\", redir::kRemoveDirectory, "R:\\DIR"},
      {0x3B00, "R:\\DIR\\..", redir::kChangeDirectory, "R:\\"},
  };
  for (const Case& k : cases) {
    calls.clear();
    // The result is ignored because the redirector refuses several of these functions; what counts
    // is that it was asked once, with the full name in upper case.
    callPath(k.ax, k.path);
    ASSERT_EQ(calls.size(), 1u) << k.path;
    EXPECT_EQ(calls[0].function, k.function) << k.path;
    EXPECT_EQ(calls[0].name1, k.name1) << k.path;
  }
  // The last part in FCB form beside the path, and the second name of a rename.
  calls.clear();
  m.mem().writez(FarPtr(kScratch, 0x100), "R:\\DIR\\OTHER.TXT");
  Regs in;
  in.es = kScratch;
  in.di = 0x100;
  // The error is the redirector's own refusal, which shows that the rename got as far as it.
  EXPECT_EQ(err(callPath(0x5600, "R:\\DIR\\FILE.TXT", in)), doserr::kAccessDenied);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, redir::kRename);
  EXPECT_EQ(calls[0].fcb, "FILE    TXT");
  EXPECT_EQ(calls[0].name2, "R:\\DIR\\OTHER.TXT");
  // A rename between a remote and a local drive never reaches the redirector.
  calls.clear();
  m.mem().writez(FarPtr(kScratch, 0x100), "C:\\OTHER.TXT");
  EXPECT_EQ(err(callPath(0x5600, "R:\\DIR\\FILE.TXT", in)), doserr::kNotSameDevice);
  EXPECT_TRUE(calls.empty());
}

TEST_F(RedirectorTest, TheRedirectorsAnswerIsTheResultOfTheFunction) {
  Regs attr = callPath(0x4300, "R:\\DIR\\NOTES.TXT");
  EXPECT_EQ(err(attr), 0);
  EXPECT_EQ(attr.cx, dosattr::kReadOnly | dosattr::kArchive);
  EXPECT_EQ(err(callPath(0x4300, "R:\\NONE.TXT")), doserr::kFileNotFound);
  EXPECT_EQ(err(callPath(0x3B00, "R:\\TOP.BIN")), doserr::kPathNotFound);
  EXPECT_EQ(open("R:\\DIR\\FILE.TXT", 2), -int(doserr::kAccessDenied));
  answers[redir::kGetAttributes] = doserr::kNotReady;
  EXPECT_EQ(err(callPath(0x4300, "R:\\DIR\\NOTES.TXT")), doserr::kNotReady);
  // A name DOS cannot take is refused before any call.
  calls.clear();
  // Attribute calls are still answered with "not ready", so another error code is a further sign
  // that DOS decided alone. A bad last part gives "file not found", a bad directory before it
  // "path not found".
  EXPECT_EQ(err(callPath(0x4300, "R:\\TOO_LONG_NAME.TXT")), doserr::kFileNotFound);
  EXPECT_EQ(err(callPath(0x4300, "R:\\TOO_LONG_DIR\\A.TXT")), doserr::kPathNotFound);
  EXPECT_TRUE(calls.empty());
  // Without a redirector on INT 2Fh the drive is not ready.
  m.setVector(0x2F, FarPtr(doslayout::kVectorStubSeg, 0xF0));
  EXPECT_EQ(err(callPath(0x4300, "R:\\DIR")), doserr::kNotReady);
}

TEST_F(RedirectorTest, AnOpenFileIsReadAndSeekedThroughItsSftEntry) {
  int h = open("R:\\TOP.BIN");
  ASSERT_GE(h, 0);
  ASSERT_EQ(calls.back().function, redir::kOpen);
  // ES:DI of the open call is the SFT entry, followed directly in memory from here on.
  FarPtr entry = calls.back().entry;
  EXPECT_EQ(m.mem().rw(entry + sft::kRefs), 1);
  EXPECT_EQ(m.mem().rfar(kSda + sda::kCurrentSft), entry);
  const std::string& data = files["R:\\TOP.BIN"].data;
  EXPECT_EQ(read(h, 10), data.substr(0, 10));
  EXPECT_EQ(calls.back().function, redir::kRead);
  EXPECT_EQ(calls.back().cx, 10);
  // Relative to the position that the read left behind: 10 + 990.
  EXPECT_EQ(seek(h, 1, 990), 1000);
  EXPECT_EQ(read(h, 3000), data.substr(1000, 3000));
  EXPECT_EQ(seek(h, 2, -7), 4993);
  EXPECT_EQ(calls.back().function, redir::kSeekFromEnd);
  EXPECT_EQ(read(h, 100), data.substr(4993));
  EXPECT_EQ(read(h, 100), "");
  // Leaves the position at 4, where the read through the duplicate handle goes on further down.
  EXPECT_EQ(seek(h, 0, 4), 4);
  EXPECT_EQ(m.mem().rd(entry + sft::kPosition), 4u);
  // The DTA was the buffer for the reads only.
  EXPECT_EQ(m.mem().rfar(kSda + sda::kDta), FarPtr(dos->rootPsp(), 0x80));

  Regs info;
  info.bx = uint16_t(h);
  info = call(0x4400, info);
  EXPECT_TRUE(info.dx & dosinfo::kRemote);
  Regs stamp;
  stamp.bx = uint16_t(h);
  stamp = call(0x5700, stamp);
  EXPECT_EQ(stamp.cx, 0x6000);
  EXPECT_EQ(stamp.dx, 0x2C21);
  EXPECT_EQ(err(write(h, "x")), doserr::kAccessDenied);  // opened for reading

  // A duplicate handle shares the entry; each close is the redirector's, the last frees it.
  Regs dup;
  dup.bx = uint16_t(h);
  dup = call(0x4500, dup);
  ASSERT_EQ(err(dup), 0);
  EXPECT_EQ(m.mem().rw(entry + sft::kRefs), 2);
  calls.clear();
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(m.mem().rw(entry + sft::kRefs), 1);
  // The first handle is closed, yet the read works and starts at 4: position and entry belong to
  // both handles.
  EXPECT_EQ(read(dup.ax, 2), data.substr(4, 2));
  EXPECT_EQ(close(dup.ax), 0);
  EXPECT_EQ(m.mem().rw(entry + sft::kRefs), 0);
  size_t closes = 0;
  for (const Call& c : calls) closes += c.function == redir::kClose;
  EXPECT_EQ(closes, 2u);
  EXPECT_EQ(read(dup.ax, 2), "<error 6>");
}

TEST_F(RedirectorTest, FindFirstAndNextFillTheSearchRecordFromTheFoundEntry) {
  Regs dtaCall;
  dtaCall.ds = kBufferSeg;
  dtaCall.dx = 0x1000;
  call(0x1A00, dtaCall);
  FarPtr dta(kBufferSeg, 0x1000);
  Regs in;
  in.cx = dosattr::kDirectory;
  Regs first = callPath(0x4E00, "R:\\DIR\\*.T?T", in);
  ASSERT_EQ(err(first), 0);
  EXPECT_EQ(calls.back().function, redir::kFindFirst);
  // The star is widened to question marks over the rest of its part before the redirector sees the
  // name.
  EXPECT_EQ(calls.back().name1, "R:\\DIR\\????????.T?T");
  EXPECT_EQ(calls.back().fcb, "????????T?T");
  EXPECT_EQ(calls.back().searchAttributes, dosattr::kDirectory);
  // The flag beside the drive number tells a later find-next that this record belongs to a remote
  // search.
  EXPECT_EQ(m.mem().rb(dta + sdb::kDrive), sdb::kRemoteSearch | ('R' - 'A'));
  EXPECT_EQ(m.mem().readz(dta + dta::kName, 13), "FILE.TXT");
  EXPECT_EQ(m.mem().rd(dta + dta::kSize), 18u);
  EXPECT_EQ(m.mem().rb(dta + dta::kAttribute), dosattr::kReadOnly);

  // The search goes on from a copy of the record, as DOS keeps its state in it.
  m.mem().copy(FarPtr(kBufferSeg, 0x2000).linear(), dta.linear(), dta::kRecordSize);
  // Only the DTA address changes; the copy has to carry the whole state of the search.
  dtaCall.dx = 0x2000;
  call(0x1A00, dtaCall);
  ASSERT_EQ(err(call(0x4F00)), 0);
  EXPECT_EQ(calls.back().function, redir::kFindNext);
  EXPECT_EQ(m.mem().readz(FarPtr(kBufferSeg, 0x2000 + dta::kName), 13), "NOTES.TXT");
  EXPECT_EQ(m.mem().rb(FarPtr(kBufferSeg, 0x2000 + dta::kAttribute)), dosattr::kReadOnly | dosattr::kArchive);
  // DIR holds just two files, and the copied record has now given both.
  EXPECT_EQ(err(call(0x4F00)), doserr::kNoMoreFiles);

  // A local search beside it is DOS's own.
  calls.clear();
  writeFile("LOCAL.TXT", "x");
  EXPECT_EQ(err(callPath(0x4E00, "C:\\*.TXT")), 0);
  EXPECT_EQ(err(call(0x4F00)), doserr::kNoMoreFiles);
  EXPECT_TRUE(calls.empty());
}

TEST_F(RedirectorTest, TheDriveHasACurrentDirectoryAndIsSelectedAsAnyOther) {
  Regs select;
  select.dl = 'R' - 'A';
  call(0x0E00, select);
  EXPECT_EQ(call(0x1900).al, 'R' - 'A');
  // No drive letter is given, so this only works if R: was really selected.
  EXPECT_EQ(err(callPath(0x3B00, "DIR")), 0);
  EXPECT_EQ(m.mem().readz(cds('R') + cds::kPath, 67), "R:\\DIR");
  Regs cwd;
  cwd.dl = 0;
  cwd.ds = kBufferSeg;
  cwd.si = 0;
  EXPECT_EQ(err(call(0x4700, cwd)), 0);
  // Function 47h gives the path without the drive and its first backslash.
  EXPECT_EQ(m.mem().readz(FarPtr(kBufferSeg, 0), 64), "DIR");
  EXPECT_EQ(dos->files().currentDirectory('R'), "R:\\DIR");
  // Relative names start there; the true name says so.
  Regs tn;
  tn.es = kBufferSeg;
  tn.di = 0x100;
  m.mem().writez(FarPtr(kScratch, 0), "notes.txt");
  tn.ds = kScratch;
  tn.si = 0;
  EXPECT_EQ(err(call(0x6000, tn)), 0);
  EXPECT_EQ(m.mem().readz(FarPtr(kBufferSeg, 0x100), 128), "R:\\DIR\\NOTES.TXT");
  // A local drive's CDS follows its current directory too.
  std::filesystem::create_directory(c.path() / "WORK");
  EXPECT_EQ(err(callPath(0x3B00, "C:\\WORK")), 0);
  EXPECT_EQ(m.mem().readz(cds('C') + cds::kPath, 67), "C:\\WORK");
  // The whole word is compared, so the remote flag must be absent on a local drive.
  EXPECT_EQ(m.mem().rw(cds('C') + cds::kFlags), cds::kPhysical);

  Regs remote;
  // Here and for the disk space drives count from 1, since 0 means the current drive; selecting a
  // drive above counts from 0.
  remote.bl = 'R' - 'A' + 1;
  remote = call(0x4409, remote);
  EXPECT_EQ(err(remote), 0);
  // Bit 12 of DX is the sign for a remote drive.
  EXPECT_EQ(remote.dx, 0x1000);
  Regs space;
  space.dl = 'R' - 'A' + 1;
  space = call(0x3600, space);
  EXPECT_EQ(space.ax, 1);     // sectors per cluster
  EXPECT_EQ(space.bx, 0);     // free clusters
  EXPECT_EQ(space.cx, 2048);  // bytes per sector
  EXPECT_EQ(space.dx, 300);   // clusters
}

TEST_F(RedirectorTest, AProgramOnTheDriveRunsAsTheBuiltInProgramOfItsName) {
  int ran = 0;
  // The counter goes into the exit code, so 41 shows that the program ran exactly once.
  addProgram("TOOL.EXE", [&ran](Machine&, Regs&, Program&) { return ++ran + 40; });
  // The table only has to hold a file of that name: what runs is the built-in program added above.
  files["R:\\DIR\\TOOL.EXE"] = {"MZ", dosattr::kReadOnly};
  order.push_back("R:\\DIR\\TOOL.EXE");
  EXPECT_EQ(dos->run("R:\\DIR\\TOOL.EXE", "").value(), 41);
  // A name missing from the drive fails before any built-in program comes into play, and a
  // directory is refused with another code.
  EXPECT_EQ(dos->run("R:\\DIR\\NONE.EXE", "").error(), doserr::kFileNotFound);
  EXPECT_EQ(dos->run("R:\\DIR", "").error(), doserr::kAccessDenied);
}

}  // namespace
}  // namespace pc::test

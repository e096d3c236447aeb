// Handles: create, open, read, write, seek, truncate, access modes, duplication, inheritance.
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "tests/platform/dos/files_fixture.h"
#include "tests/support/file_size_limit.h"

namespace pc::test {
namespace {

class FilesHandles : public FilesFixture {};

TEST_F(FilesHandles, WriteSeekReadAndTruncate) {
  int h = create("DATA.BIN");
  ASSERT_GE(h, 5);  // 0-4 are the standard handles
  EXPECT_EQ(write(h, "hello world").ax, 11);
  EXPECT_EQ(seek(h, 0, 6), 6);
  EXPECT_EQ(read(h, 100), "world");
  EXPECT_EQ(seek(h, 2, -5), 6);  // from the end
  EXPECT_EQ(seek(h, 1, -2), 4);  // from the position
  EXPECT_EQ(read(h, 3), "o w");
  // A write of 0 bytes ends the file at the position.
  EXPECT_EQ(seek(h, 0, 5), 5);
  Regs r = write(h, "");
  EXPECT_EQ(err(r), 0);
  EXPECT_EQ(seek(h, 2, 0), 5);
  // Seeking beyond the end is allowed; a read there gives nothing; a write fills the gap.
  EXPECT_EQ(seek(h, 0, 8), 8);
  EXPECT_EQ(read(h, 4), "");
  EXPECT_EQ(write(h, "!").ax, 1);
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(hostFile("DATA.BIN"), std::string("hello\0\0\0!", 9));
  EXPECT_EQ(close(h), 6);  // closed handles are invalid
}

// A full disk cuts a write short, with CF clear and AX the bytes written, as DOS tells it;
// access denied stays for a handle not open for writing.
TEST_F(FilesHandles, AWriteOnAFullDiskGivesAShortCount) {
  int h = create("FULL.DAT");
  ASSERT_GE(h, 0);
  int ro = open("FULL.DAT", 0);
  ASSERT_GE(ro, 0);
  struct Step {
    size_t bytes;
    uint16_t written;
  } steps[] = {{600, 600}, {600, 400}, {10, 0}, {0, 0}};
  {
    ordane::test::FileSizeLimit full(1000);
    for (const Step& k : steps) {
      Regs r = write(h, std::string(k.bytes, 'x'));
      EXPECT_EQ(err(r), 0) << k.bytes;
      EXPECT_EQ(r.ax, k.written) << k.bytes;
    }
    EXPECT_EQ(seek(h, 1, 0), 1000);
    EXPECT_EQ(err(write(ro, "x")), 5);
  }
  EXPECT_EQ(seek(h, 2, 0), 1000);
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(close(ro), 0);
  EXPECT_EQ(hostFile("FULL.DAT"), std::string(1000, 'x'));
}

// A DOS file ends at 4 GiB - 1, where its position would wrap: a host file longer than that
// reads and writes no further.
TEST_F(FilesHandles, TransfersStopWhereTheFilePositionWouldWrap) {
  constexpr off_t k4GiB = off_t(1) << 32;
  {
    int fd = ::open((c.path() / "HUGE.BIN").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    bool made =
        ::ftruncate(fd, k4GiB + 16) == 0 && ::pwrite(fd, "0123456789ABCDEFabcdefghijklmnop", 32, k4GiB - 16) == 32;
    ::close(fd);
    if (!made) GTEST_SKIP() << "no sparse file of 4 GiB here";
  }
  int h = open("HUGE.BIN", 2);
  ASSERT_GE(h, 0);
  EXPECT_EQ(seek(h, 0, -16), 0xFFFFFFF0);
  EXPECT_EQ(read(h, 32), "0123456789ABCDE");
  EXPECT_EQ(seek(h, 1, 0), 0xFFFFFFFF);
  EXPECT_EQ(read(h, 32), "");
  EXPECT_EQ(seek(h, 0, -16), 0xFFFFFFF0);
  Regs r = write(h, std::string(32, '#'));
  EXPECT_EQ(err(r), 0);
  EXPECT_EQ(r.ax, 15);
  EXPECT_EQ(seek(h, 1, 0), 0xFFFFFFFF);
  EXPECT_EQ(close(h), 0);
  std::string tail(32, '\0');
  int fd = ::open((c.path() / "HUGE.BIN").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::pread(fd, tail.data(), 32, k4GiB - 16), 32);
  ::close(fd);
  EXPECT_EQ(tail, std::string(15, '#') + "Fabcdefghijklmnop") << "nothing written from 4 GiB - 1 on";
}

TEST_F(FilesHandles, ReadsIntoAnyAddressAndFindsFilesWhateverTheirCase) {
  writeFile("mixed.Txt", "0123456789");
  int h = open("c:\\MIXED.txt");
  ASSERT_GE(h, 0);
  // An odd address high in memory, across the 1 MiB line, the way a driver reads a sector into
  // a caller's buffer.
  EXPECT_EQ(read(h, 10, FarPtr(0xFFFF, 0x0005)), "0123456789");
  EXPECT_EQ(close(h), 0);
}

// A buffer ends with its segment: a transfer that would run past offset FFFFh is cut there, and
// the memory after the segment (a memory control block, say) stays as it was.
TEST_F(FilesHandles, TransfersStopAtTheEndOfTheBuffersSegment) {
  writeFile("TEN.TXT", "0123456789");
  int h = open("TEN.TXT");
  ASSERT_GE(h, 0);
  const FarPtr end(0x5000, 0xFFF9);
  m.mem().fill(end.linear(), 16, 0xEE);
  EXPECT_EQ(read(h, 10, end), "0123456");
  EXPECT_EQ(m.mem().rb(end.linear() + 7), 0xEE);
  EXPECT_EQ(close(h), 0);
  h = create("OUT.TXT");
  Regs in;
  in.bx = uint16_t(h);
  in.cx = 10;
  in.ds = end.seg;
  in.dx = end.off;
  EXPECT_EQ(call(0x4000, in).ax, 7);
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(hostFile("OUT.TXT"), "0123456");
}

TEST_F(FilesHandles, AccessModesAreEnforced) {
  writeFile("A.TXT", "abc");
  int ro = open("A.TXT", 0);
  ASSERT_GE(ro, 0);
  EXPECT_EQ(err(write(ro, "x")), 5);
  int wo = open("A.TXT", 1);
  ASSERT_GE(wo, 0);
  EXPECT_EQ(read(wo, 1), "<error 5>");
  EXPECT_EQ(open("A.TXT", 3), -12);   // no such access mode
  EXPECT_GE(open("A.TXT", 0xC0), 0);  // deny none, no inherit: the installer's 3DC0h
  EXPECT_EQ(open("MISSING.TXT"), -2);
  EXPECT_EQ(open("NODIR\\A.TXT"), -3);
  EXPECT_EQ(open("C:\\"), -5);
  EXPECT_EQ(open("Q:\\A.TXT"), -3);  // unmapped drive
}

TEST_F(FilesHandles, CreateNewRefusesAnExistingFile) {
  writeFile("OLD.TXT", "keep");
  EXPECT_EQ(err(callPath(0x5B00, "OLD.TXT")), 80);
  EXPECT_EQ(hostFile("OLD.TXT"), "keep");
  Regs r = callPath(0x5B00, "NEW.TXT");
  EXPECT_EQ(err(r), 0);
  EXPECT_TRUE(std::filesystem::exists(c.path() / "NEW.TXT"));
}

TEST_F(FilesHandles, DuplicatesShareTheFilePosition) {
  writeFile("A.TXT", "abcdef");
  int h = open("A.TXT");
  Regs in;
  in.bx = uint16_t(h);
  Regs d = call(0x4500, in);
  ASSERT_EQ(err(d), 0);
  EXPECT_EQ(read(h, 2), "ab");
  EXPECT_EQ(read(d.ax, 2), "cd");
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(read(d.ax, 2), "ef");  // still open through the duplicate
  // Force duplicate onto handle 1: standard output now reads the file.
  in.bx = d.ax;
  in.cx = 1;
  EXPECT_EQ(err(call(0x4600, in)), 0);
  EXPECT_EQ(seek(1, 0, 0), 0);
  EXPECT_EQ(read(1, 3), "abc");
}

TEST_F(FilesHandles, RunsOutOfHandlesWithError4) {
  writeFile("A.TXT", "");
  int opened = 0;
  for (int i = 0; i < 30; ++i) {
    int h = open("A.TXT");
    if (h < 0) {
      EXPECT_EQ(h, -4);
      break;
    }
    ++opened;
  }
  EXPECT_EQ(opened, 15);  // 20 entries, 5 taken by the standard handles
}

TEST_F(FilesHandles, ExtendedOpenActsOnWhetherTheFileExists) {
  struct Case {
    const char* name;
    bool exists;
    uint8_t action;
    uint16_t error;  // 0: success with `taken`
    uint16_t taken;
    const char* content;  // afterwards
  };
  const Case cases[] = {
      {"E1.TXT", true, 0x01, 0, 1, "old"},     // open
      {"E2.TXT", true, 0x02, 0, 3, ""},        // replace
      {"E3.TXT", true, 0x10, 80, 0, "old"},    // exists, no action for it
      {"E4.TXT", false, 0x10, 0, 2, ""},       // create
      {"E5.TXT", false, 0x01, 2, 0, nullptr},  // missing, no action for it
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.exists) writeFile(k.name, "old");
    m.mem().writez(FarPtr(kScratch, 0), k.name);
    Regs in;
    in.ds = kScratch;
    in.si = 0;
    in.bx = 2;
    in.dx = k.action;
    Regs r = call(0x6C00, in);
    EXPECT_EQ(err(r), k.error);
    if (k.error == 0) {
      EXPECT_EQ(r.cx, k.taken);
      close(r.ax);
    }
    if (k.content)
      EXPECT_EQ(hostFile(k.name), k.content);
    else
      EXPECT_FALSE(std::filesystem::exists(c.path() / k.name));
  }
}

TEST_F(FilesHandles, TemporaryFilesGetUniqueNames) {
  std::filesystem::create_directory(c.path() / "TMP");
  std::string first, second;
  for (std::string* name : {&first, &second}) {
    m.mem().writez(FarPtr(kScratch, 0), "C:\\TMP\\");
    Regs in;
    in.ds = kScratch;
    in.dx = 0;
    Regs r = call(0x5A00, in);
    ASSERT_EQ(err(r), 0);
    *name = m.mem().readz(FarPtr(kScratch, 0));
    EXPECT_EQ(name->compare(0, 7, "C:\\TMP\\"), 0) << *name;
    EXPECT_TRUE(dos->files().resolve(*name)->exists);
    close(r.ax);
  }
  EXPECT_NE(first, second);
}

// A parent opens one file to share and one with the no-inherit bit, then runs a child.
class FilesInheritance : public FilesFixture {
 protected:
  void SetUp() override {
    writeFile("A.TXT", "shared");
    addProgram("CHILD.EXE", [this](Machine&, Regs&, Program&) {
      childShared = read(shared, 3);
      childPrivate = read(priv, 3);
      return 0;  // ends with the handles still open: DOS closes them
    });
    addProgram("PARENT.EXE", [this](Machine& mm, Regs& entry, Program&) {
      shared = open("A.TXT", 0x00);
      priv = open("A.TXT", 0xC0);
      Regs r = exec(mm, entry.ds, "Z:\\CHILD.EXE", "");
      execError = err(r);
      parentAfter = read(shared, 3);  // the position moved in the child: one file entry
      privateAfter = read(priv, 2);
      return 0;
    });
    boot();
  }
  int shared = -1, priv = -1;
  uint16_t execError = 0xFFFF;
  std::string childShared, childPrivate, parentAfter, privateAfter;
};

TEST_F(FilesInheritance, ChildSharesInheritableHandlesOnly) {
  EXPECT_EQ(dos->run("Z:\\PARENT.EXE", ""), 0);
  EXPECT_EQ(execError, 0);
  EXPECT_EQ(childShared, "sha");
  EXPECT_EQ(childPrivate, "<error 6>");
  EXPECT_EQ(parentAfter, "red");
  EXPECT_EQ(privateAfter, "sh");
}

TEST_F(FilesInheritance, TerminationReleasesEveryHandle) {
  DosFiles& files = dos->files();
  uint16_t root = dos->rootPsp();
  constexpr uint16_t kChild = 0x7000;
  m.mem().ww(FarPtr(kChild, 0x32), 20);
  m.mem().wfar(FarPtr(kChild, 0x34), FarPtr(kChild, 0x18));
  int h = open("A.TXT");
  ASSERT_GE(h, 0);
  files.inheritHandles(root, kChild);
  for (uint16_t i = 0; i < 20; ++i)
    EXPECT_EQ(m.mem().rb(FarPtr(kChild, uint16_t(0x18 + i))), m.mem().rb(FarPtr(root, uint16_t(0x18 + i)))) << i;
  files.closeAllHandles(kChild);
  for (uint16_t i = 0; i < 20; ++i) EXPECT_EQ(m.mem().rb(FarPtr(kChild, uint16_t(0x18 + i))), 0xFF);
  EXPECT_EQ(read(h, 6), "shared");  // the parent's reference survives
  files.closeAllHandles(root);
  EXPECT_EQ(read(h, 1), "<error 6>");
}

// A drive that DOS must not change (attached CD-ROM images are the user's own files there):
// every call that would change it fails with access denied, and reading works as anywhere.
class ReadOnlyDrive : public FilesFixture {
 protected:
  void SetUp() override {
    DosConfig config;
    config.readOnlyDrives = {'C'};
    boot(std::move(config));
  }
};

TEST_F(ReadOnlyDrive, DosReadsItsFilesButChangesNothing) {
  writeFile("IMAGE.ISO", "image");
  std::filesystem::create_directory(c.path() / "SUB");
  const auto before = std::filesystem::last_write_time(c.path() / "IMAGE.ISO");
  int h = open("C:\\IMAGE.ISO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(read(h, 16), "image");
  Regs time;
  time.bx = uint16_t(h);
  time.cx = 0;
  time.dx = 0x0021;  // 1 January 1980
  EXPECT_EQ(err(call(0x5701, time)), 5) << "set the file's time";
  close(h);

  m.mem().writez(FarPtr(kScratch, 0x100), "C:\\OTHER.ISO");
  auto withCx = [](uint16_t cx) {
    Regs r;
    r.cx = cx;
    return r;
  };
  Regs rename;
  rename.es = kScratch;
  rename.di = 0x100;
  Regs extended;
  extended.ds = kScratch;
  extended.si = 0;
  extended.bx = 2;
  extended.dx = 0x12;  // truncate or create
  const struct {
    const char* what;
    uint16_t ax;
    const char* path;
    Regs in;
  } calls[] = {
      {"open to write", 0x3D01, "C:\\IMAGE.ISO", {}},
      {"open to read and write", 0x3D02, "C:\\IMAGE.ISO", {}},
      {"create over a file", 0x3C00, "C:\\IMAGE.ISO", withCx(0)},
      {"create a file", 0x3C00, "C:\\NEW.TXT", withCx(0)},
      {"create a new file", 0x5B00, "C:\\NEW.TXT", withCx(0)},
      {"create a temporary file", 0x5A00, "C:\\", withCx(0)},
      {"delete", 0x4100, "C:\\IMAGE.ISO", {}},
      {"rename", 0x5600, "C:\\IMAGE.ISO", rename},
      {"make a directory", 0x3900, "C:\\NEWDIR", {}},
      {"remove a directory", 0x3A00, "C:\\SUB", {}},
      {"set attributes", 0x4301, "C:\\IMAGE.ISO", withCx(dosattr::kReadOnly)},
  };
  for (const auto& c : calls) EXPECT_EQ(err(callPath(c.ax, c.path, c.in)), 5) << c.what;
  m.mem().writez(FarPtr(kScratch, 0), "C:\\IMAGE.ISO");
  EXPECT_EQ(err(call(0x6C00, extended)), 5) << "extended open to truncate";

  EXPECT_EQ(hostFile("IMAGE.ISO"), "image");
  EXPECT_EQ(std::filesystem::last_write_time(c.path() / "IMAGE.ISO"), before);
  EXPECT_TRUE(std::filesystem::is_directory(c.path() / "SUB"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(c.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace pc::test

// Directory searches, existence tests, path expansion, the environment and the program's own
// path, on the simulated DOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "editor/services/dos_services.h"
#include "platform/dos/fs_host.h"
#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

// StripBackslash removes a single backslash, and for "C:\" that leaves "C:", which to DOS means
// the current directory of the drive and not its root. FileExtension takes the text after the last
// dot in upper case, ignores dots in directory names, and gives an empty string for more than
// three letters instead of cutting them.
TEST(PathTextTest, BackslashesAndExtensions) {
  EXPECT_EQ(AddBackslash("").str(), "\\");
  EXPECT_EQ(AddBackslash("C:").str(), "C:\\");
  EXPECT_EQ(AddBackslash("C:\\").str(), "C:\\");
  EXPECT_EQ(StripBackslash("C:\\").str(), "C:");
  EXPECT_EQ(StripBackslash("C:\\\\").str(), "C:\\");
  EXPECT_EQ(StripBackslash("").str(), "");
  EXPECT_EQ(StripBackslash("C:\\DOS").str(), "C:\\DOS");
  struct Case {
    const char* in;
    const char* want;
  };
  for (Case c : {Case{"PKG.zip", "ZIP"}, Case{"A.HTML", ""}, Case{"C:\\A.B\\FILE", ""}, Case{"NONE", ""},
                 Case{"X.", ""}, Case{"a.b.lsm", "LSM"}, Case{".t", "T"}})
    EXPECT_EQ(FileExtension(c.in).str(), c.want) << c.in;
}

class DosPathsTest : public ServicesTest {
 protected:
  // The start directory makes relative names resolve under C:\WORK. It is read only when a run
  // starts, so a test can still replace it in its body before calling Run.
  DosPathsTest() {
    drives.put("C/WORK/LIST.TXT", "12345");
    drives.put("C/WORK/B.ZIP", "");
    drives.put("C/WORK/SUB/INNER.TXT", "x");
    drives.dir("C/DOS/BIN");
    drives.put("D/PACKAGES/BASE/COMMAND.ZIP", "zip");
    startDirectory = "C:\\WORK";
  }
};

TEST_F(DosPathsTest, FindFirstAndFindNextWalkADirectory) {
  Run([](Services& svc) {
    FindRec f;
    std::set<std::string> names;
    FindFirst(svc, "C:\\WORK\\*.*", faAnyFile, f);
    // DosError drives the walk: it is 0 as long as an entry was found, and the search that finds
    // nothing more sets it and empties the name.
    while (svc.DosError == 0) {
      names.insert(f.Name.str());
      if (f.Name == "LIST.TXT") {
        EXPECT_EQ(f.Size, 5u);
        EXPECT_FALSE(f.Attr & faDirectory);
      }
      if (f.Name == "SUB") {
        EXPECT_TRUE(f.Attr & faDirectory);
      }
      FindNext(svc, f);
    }
    EXPECT_EQ(svc.DosError, pc::doserr::kNoMoreFiles);
    EXPECT_TRUE(f.Name.empty());
    // DOS also lists "." and ".." in a subdirectory. They are taken out before the comparison, and
    // the set makes the order of the entries irrelevant.
    names.erase(".");
    names.erase("..");
    EXPECT_EQ(names, (std::set<std::string>{"B.ZIP", "LIST.TXT", "SUB"}));
  });
}

// DOS leaves the found name in the search record at offset 30 as zero-terminated text. FindFirst
// turns it into a length byte at 30 with the characters from 31 on, so for LIST.TXT the byte at 30
// must read 8.
TEST_F(DosPathsTest, FindFirstConvertsTheNameInTheTransferArea) {
  Run([](Services& svc) {
    FindRec f;
    FindFirst(svc, "C:\\WORK\\LIST.TXT", faAnyFile, f);
    ASSERT_EQ(svc.DosError, 0);
    pc::FarPtr dta = svc.Transfer + kXferDta;
    EXPECT_EQ(svc.m.mem().rb(dta + 30), 8);
    std::string name;
    for (int i = 0; i < 8; ++i) name += char(svc.m.mem().rb(dta + uint16_t(31 + i)));
    EXPECT_EQ(name, "LIST.TXT");
    EXPECT_EQ(f.Name.str(), "LIST.TXT");
  });
}

TEST_F(DosPathsTest, EveryFailedSearchReads18) {
  Run([](Services& svc) {
    FindRec f;
    for (const char* pattern : {"C:\\NOWHERE\\*.*", "C:\\WORK\\*.XYZ", "Q:\\*.*", ""}) {
      // The old name and the zero are planted so that each pass proves both get overwritten. A
      // missing directory, no match, a missing drive and an empty pattern must all give the same
      // error.
      f.Name = "OLD";
      svc.DosError = 0;
      FindFirst(svc, pattern, faAnyFile, f);
      EXPECT_EQ(svc.DosError, pc::doserr::kNoMoreFiles) << pattern;
      EXPECT_TRUE(f.Name.empty()) << pattern;
    }
  });
}

// A directory walk keeps its place between calls, and callers test for other files in the middle
// of it. If FileExists disturbed that place or DosError, the loop would stop early and miss some
// of B.ZIP, LIST.TXT and SUB.
TEST_F(DosPathsTest, ExistenceTestsLeaveAWalkAndDosErrorAlone) {
  Run([](Services& svc) {
    FindRec f;
    int count = 0;
    FindFirst(svc, "C:\\WORK\\*.*", faAnyFile, f);
    while (svc.DosError == 0) {
      ++count;
      EXPECT_FALSE(FileExists(svc, "C:\\NOPE.TXT"));
      EXPECT_EQ(svc.DosError, 0);
      FindNext(svc, f);
    }
    EXPECT_GE(count, 3);
  });
}

TEST_F(DosPathsTest, FileAndDirExists) {
  struct Case {
    const char* name;
    bool file, dir;
  };
  // Both tests run on every name, so the table also shows that a file is not taken for a directory
  // or the reverse. A pattern may stand for a file, but "S*" does not find the directory SUB. The
  // empty name is no file, yet counts as a directory.
  const Case cases[] = {
      {"C:\\WORK\\LIST.TXT", true, false},
      {"LIST.TXT", true, false},  // relative to C:\WORK
      {"list.txt", true, false},
      {"C:\\WORK\\*.ZIP", true, false},  // first match is a file
      {"C:\\WORK", false, true},
      {"C:\\WORK\\", false, true},
      {"SUB", false, true},
      {"C:\\DOS\\BIN", false, true},
      {"C:\\DOS\\BIN\\..", false, true},
      {"C:\\", false, true},
      {"C:", false, true},
      {"D:\\", false, true},
      {"D:\\PACKAGES\\BASE\\COMMAND.ZIP", true, false},
      {"", false, true},  // the root of the current drive
      {"C:\\MISSING", false, false},
      {"C:\\MISSING\\X.TXT", false, false},
      {"Q:\\", false, false},
      {"Q:", false, false},
      {"C:\\WORK\\S*", false, false},  // no wildcards in directory names
  };
  Run([&](Services& svc) {
    for (const Case& c : cases) {
      EXPECT_EQ(FileExists(svc, c.name), c.file) << "FileExists " << c.name;
      EXPECT_EQ(DirExists(svc, c.name), c.dir) << "DirExists " << c.name;
    }
  });
}

TEST_F(DosPathsTest, HiddenAndReadOnlyFilesExist) {
  drives.put("C/RO.TXT", "r");
  drives.put("C/HID.TXT", "h");
  bool hiddenKept = pc::fshost::supportsUserXattr(drives.drive('C'));
  Run([&](Services& svc) {
    auto setAttr = [&](const char* name, uint8_t attr) {
      // DOS reads the name from the machine's own memory, so it is first copied to the transfer
      // area, where DS:DX then points. Function 4301h sets the attributes in CX and reports
      // failure through the carry flag.
      svc.m.mem().writez(svc.Transfer + kXferPath, name);
      pc::Regs r;
      r.ax = 0x4301;
      r.cx = attr;
      r.ds = svc.Transfer.seg;
      r.dx = uint16_t(svc.Transfer.off + kXferPath);
      svc.m.intr(0x21, r);
      return !r.cf();
    };
    ASSERT_TRUE(setAttr("C:\\RO.TXT", faReadOnly));
    EXPECT_TRUE(FileExists(svc, "C:\\RO.TXT"));
    // The hidden part runs only where the host can store the attribute. The read-only part is
    // checked everywhere.
    if (hiddenKept) {
      ASSERT_TRUE(setAttr("C:\\HID.TXT", faHidden));
      FindRec f;
      FindFirst(svc, "C:\\HID.TXT", faAnyFile, f);
      EXPECT_TRUE(f.Attr & faHidden);
      EXPECT_TRUE(FileExists(svc, "C:\\HID.TXT"));
    }
  });
}

TEST_F(DosPathsTest, ExpandPath) {
  struct Case {
    const char* in;
    const char* want;
  };
  // The result is upper case and has no trailing backslash, so even the root "C:\" becomes "C:".
  // For "c:\dos\..\temp\.\x" the ".." removes DOS and the "." vanishes, leaving C:\TEMP\X, which
  // need not exist. More ".." than there are directories stop at the root.
  const Case cases[] = {
      {"c:\\dos\\..\\temp\\.\\x", "C:\\TEMP\\X"},
      {"C:\\", "C:"},
      {"C:\\DOS\\", "C:\\DOS"},
      {"C:\\DOS\\..", "C:"},
      {"C:\\..\\..", "C:"},
      {"list.txt", "C:\\WORK\\LIST.TXT"},
      {"\\x", "C:\\X"},
      {"", "C:\\WORK"},
      {"sub\\..\\a.b", "C:\\WORK\\A.B"},
      {"C:", "C:\\WORK"},
      {"c:x.txt", "C:\\WORK\\X.TXT"},
      {"C:X", "C:\\WORK\\X"},
      {"AB", "C:\\WORK\\AB"},
      {"A", "C:\\WORK\\A"},
      {".", "C:\\WORK"},
      {"..", "C:"},
      {"D:", "D:"},  // the root is current on D:
      {"d:packages", "D:\\PACKAGES"},
      {"C:\\A\\\\B", "C:\\A\\B"},
      {"Q:X", "Q:\\X"},  // a drive that is not ready keeps its root
  };
  Run([&](Services& svc) {
    for (const Case& c : cases) EXPECT_EQ(ExpandPath(svc, c.in).str(), c.want) << '"' << c.in << '"';
    // ExpandDir keeps a closing backslash, so a file name can be appended to its result directly.
    EXPECT_EQ(ExpandDir(svc, "C:\\DOS\\").str(), "C:\\DOS\\");
    EXPECT_EQ(ExpandDir(svc, "C:\\").str(), "C:\\");
    // Drives are numbered from 1 for A, so C is 3 and the 4 on the next line asks for D.
    EXPECT_EQ(CurrentDrive(svc), 3);
    EXPECT_EQ(CurrentDir(svc, 4).str(), "D:\\");
  });
}

// At the root the two forms differ: an empty path gives "C:\" with its backslash, while "C:" stays
// "C:". Under C:\WORK both give the same text.
TEST_F(DosPathsTest, ExpandPathAtTheRoot) {
  startDirectory = "C:\\";
  Run([](Services& svc) {
    EXPECT_EQ(ExpandPath(svc, "").str(), "C:\\");
    EXPECT_EQ(ExpandPath(svc, "list.txt").str(), "C:\\LIST.TXT");
    EXPECT_EQ(ExpandPath(svc, "C:").str(), "C:");
  });
}

TEST_F(DosPathsTest, ExpandPathOfAFullLengthText) {
  Run([](Services& svc) {
    ShortStr longName(std::string(255, 'a'));
    // The directory adds 8 characters to the 255 of the name, 263 in all, so the result is cut at
    // 255. The front must survive and the end of the name is lost.
    ShortStr r = ExpandPath(svc, longName);
    EXPECT_EQ(r.length(), 255);
    EXPECT_EQ(r.left(8).str(), "C:\\WORK\\");
  });
}

class EnvironmentTest : public ServicesTest {};

TEST_F(EnvironmentTest, GetEnvEnvCountEnvString) {
  // TEMPDIR stands before TEMP so that a match on the beginning of a name would return X. "temp"
  // is a separate variable, since names are compared with their case. LONG is longer than a
  // ShortStr and is cut to 255 characters, both as a value and as a whole entry.
  environment = {"TEMPDIR=X", "TEMP=C:\\TMP", "PATH=Z:\\", "temp=lower", "LONG=" + std::string(300, 'v')};
  Run([](Services& svc) {
    EXPECT_EQ(GetEnv(svc, "TEMP").str(), "C:\\TMP");
    EXPECT_EQ(GetEnv(svc, "temp").str(), "lower");
    EXPECT_EQ(GetEnv(svc, "TEMPD").str(), "");
    EXPECT_EQ(GetEnv(svc, "COMSPEC").str(), "");
    EXPECT_EQ(GetEnv(svc, "LONG").length(), 255);
    // Entries are numbered from 1 up to EnvCount. The numbers 0 and 6 lie just outside and give an
    // empty string, not an error.
    EXPECT_EQ(EnvCount(svc), 5);
    EXPECT_EQ(EnvString(svc, 1).str(), "TEMPDIR=X");
    EXPECT_EQ(EnvString(svc, 4).str(), "temp=lower");
    EXPECT_EQ(EnvString(svc, 5).length(), 255);
    EXPECT_EQ(EnvString(svc, 0).str(), "");
    EXPECT_EQ(EnvString(svc, 6).str(), "");
  });
}

TEST_F(EnvironmentTest, OnlyAPrefixWithEqualsMatches) {
  // Here nothing but TEMPDIR is set, so TEMP has no entry of its own that could hide a false
  // match.
  environment = {"TEMPDIR=X"};
  Run([](Services& svc) { EXPECT_EQ(GetEnv(svc, "TEMP").str(), ""); });
}

TEST_F(EnvironmentTest, ProgramNames) {
  drives.dir("C/APPS");
  // The program is placed in a subdirectory so that the directory part is more than the drive
  // root. ProgramDir must return it with the closing backslash.
  programPath = "C:\\APPS\\KAVELO.EXE";
  Run([](Services& svc) {
    EXPECT_EQ(ProgramFileName(svc).str(), "KAVELO.EXE");
    EXPECT_EQ(ProgramBaseName(svc).str(), "KAVELO");
    EXPECT_EQ(ProgramDir(svc).str(), "C:\\APPS\\");
  });
}

}  // namespace
}  // namespace kavelo::testing

// Paths: confinement to the drive's host directory, the 8.3 rules, current directories, the
// true name, directories made and removed, delete and rename.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <sstream>

#include "platform/dos/files.h"
#include "platform/dos/unique_fd.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

// Drives the DOS path calls against a temporary host directory mapped as C: and compares what DOS
// reports with what lies on the host. A second directory outside the drive holds a secret file,
// the target for climbs and links that must fail. Paths go in as guest strings through interrupt
// functions, while `dos->files().resolve` gives the host path behind a DOS name. Negative results
// from `open` and `create` are DOS error codes with the sign changed: 2 for a missing file, 3 for
// a bad path, 5 for access denied.
class FsPaths : public FilesFixture {
 protected:
  // `SUB\IN.TXT` and the secret are on the host before the DOS side is set up, so `c` has to be
  // usable before `FilesFixture::SetUp` runs.
  void SetUp() override {
    outside.emplace();
    std::ofstream(outside->path() / "SECRET.TXT") << "secret";
    std::filesystem::create_directory(c.path() / "SUB");
    std::ofstream(c.path() / "SUB" / "IN.TXT") << "inside";
    FilesFixture::SetUp();
  }
  // Function 60h reads the path at DS:SI and writes the full name at ES:DI. Both buffers share the
  // scratch segment, so a path may take at most 511 bytes and its zero before it runs into the
  // result at 200h. A failure comes back as text, which makes a failed comparison show the error
  // code.
  std::string trueName(std::string_view path) {
    Regs in;
    in.ds = kScratch;
    in.si = 0;
    in.es = kScratch;
    in.di = 0x200;
    m.mem().writez(FarPtr(kScratch, 0), path);
    Regs r = call(0x6000, in);
    if (r.cf()) return "<error " + std::to_string(r.ax) + ">";
    return m.mem().readz(FarPtr(kScratch, 0x200));
  }
  // Function 47h numbers drives from 1, with 0 for the current one, so 3 is C:. The answer has
  // neither drive letter nor leading backslash, and the root is therefore the empty string.
  std::string currentDir(uint8_t drive = 0) {
    Regs in;
    in.dl = drive;
    in.ds = kScratch;
    in.si = 0x300;
    Regs r = call(0x4700, in);
    if (r.cf()) return "<error " + std::to_string(r.ax) + ">";
    return m.mem().readz(FarPtr(kScratch, 0x300));
  }
  // Lies beside the drive's host directory, so "../" and its file name reach it from there.
  std::optional<TempDir> outside;
};

TEST_F(FsPaths, DotDotStopsAtTheRootOfTheDrive) {
  std::string up = "..\\..\\..\\..\\" + outside->path().filename().string() + "\\SECRET.TXT";
  EXPECT_LT(open(up), 0);
  EXPECT_LT(open("C:\\SUB\\..\\..\\..\\SECRET.TXT"), 0);
  // The second ".." is already at the root and stays there; X is entered and left again although
  // no such directory exists, and SUB\IN.TXT remains.
  EXPECT_EQ(trueName("C:\\SUB\\..\\..\\X\\..\\SUB\\IN.TXT"), "C:\\SUB\\IN.TXT");
  EXPECT_EQ(trueName("c:/sub//./in.txt"), "C:\\SUB\\IN.TXT");
  auto r = dos->files().resolve("C:\\..\\..");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dosPath, "C:\\");
  EXPECT_EQ(r->host, std::filesystem::canonical(c.path()));
}

TEST_F(FsPaths, SymbolicLinksMayNotLeadOutside) {
  std::filesystem::create_symlink(outside->path(), c.path() / "OUT");
  std::filesystem::create_symlink(outside->path() / "SECRET.TXT", c.path() / "LEAK.TXT");
  std::filesystem::create_symlink(c.path() / "SUB", c.path() / "ALIAS");
  // The same kind of link gives two errors: as a directory on the way it is a bad path (3), as the
  // last name it is a missing file (2).
  EXPECT_EQ(open("OUT\\SECRET.TXT"), -3);
  EXPECT_EQ(open("LEAK.TXT"), -2);
  EXPECT_EQ(create("LEAK.TXT"), -2);  // not written through the link either
  EXPECT_EQ(err(callPath(0x3B00, "OUT")), 3);
  EXPECT_FALSE(dos->files().resolve("C:\\OUT\\SECRET.TXT"));
  // Read on the host, to show that the refused create did not truncate the file behind the link.
  EXPECT_EQ(hostFile("../" + outside->path().filename().string() + "/SECRET.TXT"), "secret");
  // A link that stays inside the drive works.
  int h = open("ALIAS\\IN.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(read(h, 20), "inside");
}

TEST_F(FsPaths, OnlyNamesThatFit83AreShownInUpperCase) {
  writeFile("readme.txt", "r");
  writeFile("LongFileName.txt", "x");
  writeFile("two.dots.txt", "x");
  // These two files stay apart only on a host file system that distinguishes case.
  writeFile("dup.txt", "1");
  writeFile("DUP.TXT", "2");
  writeFile("a b.txt", "x");
  auto r = dos->files().resolve("README.TXT");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->exists);
  EXPECT_EQ(r->dosPath, "C:\\README.TXT");
  EXPECT_EQ(r->host.filename(), "readme.txt");
  EXPECT_EQ(open("LONGFILENAME.TXT"), -2);
  // Long names are not cut to eight characters when a path is looked up, although a search
  // template does cut them.
  EXPECT_EQ(open("LONGFILE.TXT"), -2);
  EXPECT_EQ(open("TWO.DOTS.TXT"), -2);
  EXPECT_EQ(open("DUP.TXT"), -2);    // two host names for one DOS name: neither is shown
  EXPECT_EQ(create("DUP.TXT"), -2);  // and no third one is made
  EXPECT_EQ(hostFile("dup.txt"), "1");
  EXPECT_EQ(hostFile("DUP.TXT"), "2");
  EXPECT_EQ(open("A B.TXT"), -2);
}

TEST_F(FsPaths, NamesThatDosCannotShowGetOneNoteEach) {
  writeFile("my-disc-image.iso", "x");
  writeFile("dup.txt", "1");
  writeFile("DUP.TXT", "2");
  writeFile("README.TXT", "r");
  std::filesystem::create_symlink(outside->path() / "SECRET.TXT", c.path() / "LEAK.TXT");
  std::filesystem::create_directory(c.path() / "Long Directory");
  Regs search;
  // Mask 37h has every attribute bit up to 20h except the volume label (08h), so the label cannot
  // turn up as a match.
  search.cx = 0x37;
  EXPECT_EQ(err(callPath(0x4E00, "DUP.TXT", search)), 2);
  EXPECT_EQ(open("my-disc-image.iso"), -2);
  EXPECT_EQ(open("MY-DISC-IMAGE.ISO"), -2);  // told once
  EXPECT_EQ(open("LEAK.TXT"), -2);
  EXPECT_EQ(open("LONG DIRECTORY\\X.TXT"), -3);
  EXPECT_EQ(open("LONGFILE.TXT"), -2);  // no host name of that name: nothing to tell
  EXPECT_GE(open("README.TXT"), 0);
  std::string root = std::filesystem::canonical(c.path()).string() + "/";
  const std::string expected[] = {
      root + "dup.txt (another name differs only in case)", root + "DUP.TXT (another name differs only in case)",
      root + "my-disc-image.iso (name is not 8.3)", root + "LEAK.TXT (link leads outside the drive)",
      root + "Long Directory (name is not 8.3)"};
  std::vector<std::string> want, got;
  for (const auto& line : expected) want.push_back("not visible to DOS: " + line);
  std::istringstream lines(notes);
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Comparing whole sorted lists also proves what is absent: no second line for the image opened
  // twice, and none for README.TXT or SUB.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());  // the case twins come in the host's listing order
  EXPECT_EQ(got, want);
}

TEST_F(FsPaths, FifosSocketsAndDevicesAreNotShownAndNeverBlock) {
  ASSERT_EQ(::mkfifo((c.path() / "pipe.dat").c_str(), 0644), 0);
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = (c.path() / "sock.dat").string();
  // The strict limit keeps room for a closing zero, which the zeroed `addr` already supplies after
  // the copy.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  bool device = ::mknod((c.path() / "null.dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // needs privileges
  for (const char* name : {"PIPE.DAT", "SOCK.DAT", "NULL.DEV"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "NULL.DEV" && !device) continue;
    // On the host, a blocking read-only open of a FIFO waits for a writer, so a mistake here may
    // show as a hanging test instead of a failed check.
    EXPECT_EQ(open(name, 0), -2);
    EXPECT_EQ(open(name, 2), -2);
    EXPECT_EQ(create(name), -2);
    EXPECT_EQ(err(callPath(0x4300, name)), 2);
  }
  Regs search;
  search.cx = 0x37;
  Regs r = callPath(0x4E00, "*.*", search);
  while (!r.cf()) {
    // Function 2Fh returns the transfer area in ES:BX, and the found name starts 1Eh bytes into
    // it. SUB is the only entry that may appear.
    Regs dta = call(0x2F00);
    std::string found = m.mem().readz(FarPtr(dta.es, uint16_t(dta.bx + 0x1E)), 13);
    EXPECT_TRUE(found == "SUB") << found;
    r = call(0x4F00);
  }
  EXPECT_NE(notes.find("pipe.dat (not a regular file or directory)"), std::string::npos) << notes;
}

TEST_F(FsPaths, PathsLongerThanDosTakesFailAsBadPaths) {
  // C:\SUB\NAME padded with ".\" to `length` bytes before its zero.
  auto padded = [](const std::string& name, size_t length) {
    std::string p = "C:\\SUB\\";
    // Each ".\" adds two bytes, so an odd remainder is first made even by a detour of seven. For
    // TARGET.TXT and 132, 132 - 7 - 10 leaves 115; the detour brings that to 108, which is 54
    // times ".\".
    if ((length - p.size() - name.size()) % 2) p += "..\\SUB\\";  // 7 bytes: the rest is even
    while (p.size() + name.size() < length) p += ".\\";
    return p + name;
  };
  std::string fits = padded("IN.TXT", 127), tooLong = padded("TARGET.TXT", 132);
  ASSERT_EQ(fits.size(), 127u);
  ASSERT_EQ(tooLong.size(), 132u);
  EXPECT_GE(open(fits), 0);
  // 127 characters and the closing zero fill 128 bytes exactly; one more character is too many.
  EXPECT_EQ(open(padded("IN.TXT", 128)), -3);
  // Cut at 128 bytes, this one would have named "C:\SUB\TARGET": no file may come of it.
  EXPECT_EQ(create(tooLong), -3);
  for (uint16_t ax : {0x3900, 0x3A00, 0x3B00, 0x4100, 0x4300, 0x4E00, 0x5B00})
    EXPECT_EQ(err(callPath(ax, tooLong)), 3) << std::hex << ax;
  // Counted on the host: IN.TXT is still the single entry, so none of the refused calls left a
  // file or directory behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.path() / "SUB"), {}), 1);

  // A directory longer than 63 characters below the root cannot be made, entered or used.
  std::string deep = "C:";
  // Seven levels of nine characters after "C:" make 65, or 62 without the "C:\" in front. The
  // eighth level would bring those 62 to 71, past the limit of 63.
  for (char d = 'A'; d < 'H'; ++d) {
    deep += "\\" + std::string(8, d);
    ASSERT_EQ(err(callPath(0x3900, deep)), 0) << deep;  // up to 65 characters
  }
  std::string deeper = deep + "\\HHHHHHHH";
  EXPECT_EQ(err(callPath(0x3900, deeper)), 3);
  std::filesystem::path host = c.path();
  for (char d = 'A'; d <= 'H'; ++d) host /= std::string(8, d);
  // Made directly on the host, so the failures that follow come from the length and not from a
  // missing directory.
  std::filesystem::create_directory(host);
  std::ofstream(host / "F.TXT") << "f";
  EXPECT_EQ(err(callPath(0x3B00, deeper)), 3);
  EXPECT_EQ(open(deeper + "\\F.TXT"), -3);
  EXPECT_EQ(err(callPath(0x3B00, deep)), 0);
}

TEST_F(FsPaths, CurrentDirectoryPerDrive) {
  EXPECT_EQ(currentDir(), "");
  EXPECT_EQ(err(callPath(0x3B00, "sub")), 0);
  EXPECT_EQ(currentDir(), "SUB");
  EXPECT_EQ(currentDir(3), "SUB");
  EXPECT_EQ(dos->files().currentDirectory('C'), "C:\\SUB");
  int h = open("IN.TXT");  // relative to C:\SUB
  EXPECT_GE(h, 0);
  EXPECT_EQ(trueName("..\\X.TXT"), "C:\\X.TXT");
  EXPECT_EQ(err(callPath(0x3B00, "IN.TXT")), 3);  // a file is no directory
  EXPECT_EQ(err(callPath(0x3B00, "\\")), 0);
  EXPECT_EQ(currentDir(), "");
  EXPECT_EQ(currentDir(5), "<error 15>");  // E: is not mapped
  Regs sel;
  // Function 0Eh counts drives from 0, unlike 47h above: 25 is Z: here and 4 is E:. Its AL result,
  // 26, is a number of drives, while 19h returns the current drive, again from 0.
  sel.dl = 25;  // Z:
  EXPECT_EQ(call(0x0E00, sel).al, 26);
  EXPECT_EQ(call(0x1900).al, 25);
  sel.dl = 4;  // E: stays unselected
  call(0x0E00, sel);
  EXPECT_EQ(call(0x1900).al, 25);
}

TEST_F(FsPaths, MakeRemoveDeleteRename) {
  EXPECT_EQ(err(callPath(0x3900, "NEWDIR")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(c.path() / "NEWDIR"));
  EXPECT_EQ(err(callPath(0x3900, "NEWDIR")), 5);
  EXPECT_EQ(err(callPath(0x3900, "NO\\DIR")), 3);
  ASSERT_EQ(err(callPath(0x3B00, "NEWDIR")), 0);
  EXPECT_EQ(err(callPath(0x3A00, "\\NEWDIR")), 16);  // the current directory
  // The directory has to be left first, or the removal below would fail with 16 again.
  callPath(0x3B00, "\\");
  EXPECT_EQ(err(callPath(0x3A00, "SUB")), 5);  // not empty
  EXPECT_EQ(err(callPath(0x3A00, "NEWDIR")), 0);
  EXPECT_FALSE(std::filesystem::exists(c.path() / "NEWDIR"));

  writeFile("A.TXT", "a");
  Regs ren;
  // `ren` holds only the address of the new name, so rewriting the string at 100h gives the next
  // rename another target.
  ren.es = kScratch;
  ren.di = 0x100;
  m.mem().writez(FarPtr(kScratch, 0x100), "SUB\\B.TXT");
  EXPECT_EQ(err(callPath(0x5600, "A.TXT", ren)), 0);
  EXPECT_EQ(hostFile("SUB/B.TXT"), "a");
  m.mem().writez(FarPtr(kScratch, 0x100), "SUB\\IN.TXT");
  EXPECT_EQ(err(callPath(0x5600, "SUB\\B.TXT", ren)), 5);  // the target exists
  m.mem().writez(FarPtr(kScratch, 0x100), "Z:\\B.TXT");
  // A rename cannot cross drives (17). Both refused renames leave SUB\B.TXT in place, and the
  // delete below relies on that.
  EXPECT_EQ(err(callPath(0x5600, "SUB\\B.TXT", ren)), 17);

  EXPECT_EQ(err(callPath(0x4100, "SUB\\B.TXT")), 0);
  EXPECT_EQ(err(callPath(0x4100, "SUB\\B.TXT")), 2);
  EXPECT_EQ(err(callPath(0x4100, "SUB")), 5);
}

TEST_F(FsPaths, ProgramDriveIsReadOnly) {
  addProgram("TOOL.EXE", [](Machine&, Regs&, Program&) { return 0; });
  int h = open("Z:\\tool.exe");
  ASSERT_GE(h, 0);
  EXPECT_EQ(read(h, 2), "MZ");
  EXPECT_EQ(err(write(h, "x")), 5);
  EXPECT_GT(seek(h, 2, 0), 2);
  EXPECT_EQ(open("Z:\\TOOL.EXE", 2), -5);
  EXPECT_EQ(create("Z:\\NEW.TXT"), -5);
  EXPECT_EQ(err(callPath(0x4100, "Z:\\TOOL.EXE")), 5);
  EXPECT_EQ(err(callPath(0x3900, "Z:\\DIR")), 5);
  Regs set;
  set.cx = 0;
  EXPECT_EQ(err(callPath(0x4301, "Z:\\TOOL.EXE", set)), 5);
  EXPECT_EQ(open("Z:\\NONE.EXE"), -2);
  auto r = dos->files().resolve("Z:\\TOOL.EXE");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->onProgramDrive);
  EXPECT_TRUE(r->exists);
  // Programs on Z: have no host file behind them, so a path can exist while `host` is empty.
  EXPECT_TRUE(r->host.empty());
}

TEST_F(FsPaths, HostileNamesNeitherCrashNorEscape) {
  std::filesystem::create_symlink("/", c.path() / "ROOT");
  const std::string hostile[] = {
      "",
      "\\\\",
      "C:",
      "C:..",
      "::::",
      "1:\\X",
      "C:\\" + std::string(200, 'A'),
      "*",
      "?\\*.*",
      "CON\\X",
      "\xFF\xFE.TXT",
      "...",
      ".\\.\\..\\..",
      "C:\\ROOT\\ETC\\PASSWD",
      "ROOT\\..\\..\\ETC",
      "A.B.C",
      "NAME.",
      " ",
      "C:/../../../../../etc/passwd",
  };
  std::string root = std::filesystem::canonical(c.path()).string();
  for (const auto& p : hostile) {
    SCOPED_TRACE(p);
    // A name may resolve or be refused; if it resolves, both its host path and its DOS path must
    // begin with the drive's root.
    if (auto r = dos->files().resolve(p)) {
      EXPECT_EQ(r->host.string().compare(0, root.size(), root), 0);
      EXPECT_EQ(r->dosPath.compare(0, 3, "C:\\"), 0);
    }
    int h = open(p);
    // Given back at once, so that names which do open do not use up handles during the loop.
    if (h >= 0) close(h);
    // The results of these calls do not matter, since either success or an error is acceptable;
    // the calls only have to return.
    callPath(0x4E00, p);
    callPath(0x3B00, p);
    callPath(0x4300, p);
    trueName(p);
  }
  EXPECT_EQ(open("ROOT\\ETC\\PASSWD"), -3);
  // Function 3Bh was tried with each hostile name, so an empty result shows that the loop did not
  // leave DOS in some subdirectory.
  EXPECT_EQ(currentDir(), "");
}

TEST_F(FsPaths, BrokenDeviceChainEndsTheWalk) {
  // A program links a header that points back at itself: names are still looked up.
  constexpr uint16_t kSeg = 0x8800;
  // A device header begins with a far pointer to the next header, here its own address, and the
  // attribute word at offset 4 has bit 15 set for a character device. A walk that waits for the
  // end marker would never finish.
  m.mem().wfar(FarPtr(kSeg, 0), FarPtr(kSeg, 0));
  m.mem().ww(FarPtr(kSeg, 4), 0x8000);
  Regs l = call(0x5200);
  // Function 52h returns the list of lists in ES:BX. The NUL device's header is at offset 22h, and
  // its first field is the link to the next driver, so this puts the looping header into the
  // chain.
  m.mem().wfar(FarPtr(l.es, uint16_t(l.bx + 0x22)), FarPtr(kSeg, 0));
  EXPECT_EQ(open("NOSUCH"), -2);
  // NUL still links to the header at `kSeg`, so the walk passes through that one before it meets
  // the bad address.
  m.mem().wfar(FarPtr(kSeg, 0), FarPtr(0xFFFF, 0xFFF8));  // off the end of memory
  EXPECT_EQ(open("NOSUCH"), -2);
}

}  // namespace
}  // namespace pc::test

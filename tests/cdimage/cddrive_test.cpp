// CDDRIVE, the CD-ROM redirector, on TROVELLE's units: its installation and the CD-ROM
// extensions on INT 2Fh, and the drives it gives DOS, read through the ordinary INT 21h file
// functions and compared with the trees the images were made from.
#include <functional>

#include "platform/programs/cddrive.h"
#include "tests/cdimage/image_builder.h"

namespace trovelle::test {
namespace {

// Adds CDDRIVE to the simulated PC and wraps the interrupts that the tests use: INT 21h for files
// and searches, INT 2Fh for the CD-ROM extensions. The tests install TROVELLE first, since CDDRIVE
// looks for its device by name.
class CddriveTest : public CdFixture {
 protected:
  static constexpr uint16_t kPathSeg = 0x7000;  // paths at 7000:0000, DTA at 7000:0200
  static constexpr FarPtr kDta{kPathSeg, 0x0200};
  // File data goes to linear 60000h. The largest piece read, 65,000 bytes (FDE8h), ends below the
  // paths at 70000h.
  static constexpr FarPtr kData{0x6000, 0x0000};

  void bootWithRedirector() {
    // Registered before boot(), which adds the other programs and hands the same registry to DOS.
    programs.add(pc::cddriveProgram());
    boot();
  }
  int cddrive(const std::string& tail) { return run("CDDRIVE.COM", tail); }

  Regs call(uint16_t ax, Regs r = {}) {
    r.ax = ax;
    m.intr(0x21, r);
    return r;
  }
  // Overwrites DS:DX in `r` with the path's address; the other registers reach the call as given.
  // A path has to stay shorter than 100h bytes where a test keeps a second string or buffer at
  // 7000:0100.
  Regs pathCall(uint16_t ax, const std::string& path, Regs r = {}) {
    m.mem().writez(FarPtr(kPathSeg, 0), path);
    r.ds = kPathSeg;
    r.dx = 0;
    return call(ax, r);
  }
  // Without carry AX holds a result, such as a handle, not an error, so success is reported as 0.
  static uint16_t err(const Regs& r) { return r.cf() ? r.ax : 0; }

  // The whole file through 3Dh and 3Fh in pieces of `chunk` bytes; nothing when a call fails.
  std::optional<std::vector<uint8_t>> readFile(const std::string& path, uint16_t chunk) {
    Regs o = pathCall(0x3D00, path);
    if (o.cf()) return std::nullopt;
    std::vector<uint8_t> data;
    // A piece shorter than asked for marks the end. 70,000 bytes by 4096 take 17 full reads and
    // one of 368; a size that divides evenly takes one more read, which returns 0. `chunk` must
    // not be 0, or no read would ever count as short.
    for (;;) {
      Regs r;
      r.bx = o.ax;
      r.cx = chunk;
      r.ds = kData.seg;
      r.dx = kData.off;
      r = call(0x3F00, r);
      if (r.cf()) return std::nullopt;
      auto bytes = m.mem().span(kData.linear(), r.ax);
      data.insert(data.end(), bytes.begin(), bytes.end());
      if (r.ax < chunk) break;
    }
    Regs c;
    c.bx = o.ax;
    call(0x3E00, c);
    return data;
  }

  struct Found {
    std::string name;
    uint8_t attributes;
    uint32_t size;
    // Packed DOS words: the date is (year - 1980) << 9 | month << 5 | day, the time is hours << 11
    // | minutes << 5 | seconds / 2.
    uint16_t time, date;
  };
  // Every match, at most `limit` of them.
  std::vector<Found> find(const std::string& pattern, uint8_t mask, size_t limit = 100000) {
    // The DTA is set before the search because find first and find next both keep their results
    // and their place there. That is also why 4Fh needs no registers.
    Regs d;
    d.ds = kDta.seg;
    d.dx = kDta.off;
    call(0x1A00, d);
    std::vector<Found> out;
    Regs in;
    in.cx = mask;
    for (Regs r = pathCall(0x4E00, pattern, in); !r.cf() && out.size() < limit; r = call(0x4F00))
      out.push_back({m.mem().readz(kDta + pc::dta::kName, 13), m.mem().rb(kDta + pc::dta::kAttribute),
                     m.mem().rd(kDta + pc::dta::kSize), m.mem().rw(kDta + pc::dta::kTime),
                     m.mem().rw(kDta + pc::dta::kDate)});
    return out;
  }

  // Every file under `dir` ("D:" for the root) with its size, walked with find first and next.
  void walk(const std::string& dir, const std::string& volumePath, std::map<std::string, size_t>& files,
            std::set<std::string>& dirs) {
    // find() collects the whole directory before the loop starts, so the searches of the recursion
    // can reuse the one DTA without losing this level's place. `dir` carries the drive for DOS,
    // while `volumePath` builds keys like those of a FileTree: "D:\A" goes with "\A".
    for (const Found& f : find(dir + "\\*.*", pc::dosattr::kDirectory | pc::dosattr::kHidden)) {
      // These entries lead back to this directory and its parent; following them would never end.
      if (f.name == "." || f.name == "..") continue;
      if (f.attributes & pc::dosattr::kDirectory) {
        dirs.insert(volumePath + "\\" + f.name);
        walk(dir + "\\" + f.name, volumePath + "\\" + f.name, files, dirs);
      } else {
        files[volumePath + "\\" + f.name] = f.size;
      }
    }
  }

  Regs int2f(uint16_t ax, Regs r = {}) {
    r.ax = ax;
    m.intr(0x2F, r);
    return r;
  }
};

TEST_F(CddriveTest, GivesEachUnitADriveAndAnswersTheCdRomExtensions) {
  FileTree a, b;
  a["\\A.TXT"] = {'a'};
  b["\\B.TXT"] = {'b', 'b'};
  b["\\MORE\\C.BIN"] = randomBytes(70000, 9);
  auto imageB = HighSierraImage::build(b);
  writeBytes(host("A.ISO"), HighSierraImage::build(a));
  writeBytes(host("B.ISO"), imageB);
  bootWithRedirector();
  ASSERT_EQ(trovelle("/QQ /F:A.ISO /F:B.ISO"), 0);

  // `output` is only the start of what is printed: rfind from position 0 matches nowhere else.
  // With two units, /L:Z fails because the second would need a letter after Z.
  struct Case {
    const char* tail;
    int code;
    const char* output;
  } failures[] = {
      {"", 1, "Usage: CDDRIVE"},
      {"/D:TROV-ELL /X", 1, "Usage: CDDRIVE"},
      {"/D:NOSUCH", 2, "CDDRIVE: device NOSUCH not found\r\n"},
      {"/D:TROV-ELL /L:C", 3, "CDDRIVE: drive C: is in use\r\n"},
      {"/D:TROV-ELL /L:Z", 3, "CDDRIVE: not enough drive letters\r\n"},
  };
  for (const Case& k : failures) {
    EXPECT_EQ(cddrive(k.tail), k.code) << k.tail;
    EXPECT_EQ(console.rfind(k.output, 0), 0u) << k.tail << "\n" << console;
  }
  EXPECT_EQ(int2f(0x1500).bx, 0) << "nothing installed by the failures";

  // Options and the device name are accepted in lower case as well, and the units take consecutive
  // letters from the one given.
  ASSERT_EQ(cddrive("/d:trov-ell /l:e"), 0);
  EXPECT_EQ(console, "Drive E: = TROV-ELL unit 0\r\nDrive F: = TROV-ELL unit 1\r\n");
  EXPECT_EQ(cddrive("/D:TROV-ELL"), 4);
  EXPECT_EQ(console, "CDDRIVE: a CD-ROM redirector is already installed (drives from E:)\r\n");

  // 1500h returns the number of drives in BX and the first one in CX, counted from A = 0, so E: is
  // 4.
  Regs count = int2f(0x1500);
  EXPECT_EQ(count.bx, 2);
  EXPECT_EQ(count.cx, 'E' - 'A');
  Regs letters;
  letters.es = kPathSeg;
  letters.bx = 0x100;
  // 150Dh writes one byte for each drive at ES:BX, again with A = 0.
  int2f(0x150D, letters);
  EXPECT_EQ(m.mem().rb(FarPtr(kPathSeg, 0x100)), 'E' - 'A');
  EXPECT_EQ(m.mem().rb(FarPtr(kPathSeg, 0x101)), 'F' - 'A');
  // C: and G: lie just outside the redirector's range E: to F:. The signature comes back in BX for
  // them too; only AX tells whether the drive is a CD-ROM.
  for (char d : {'C', 'E', 'F', 'G'}) {
    Regs check;
    check.cx = uint16_t(d - 'A');
    check = int2f(0x150B, check);
    EXPECT_EQ(check.bx, pc::cdrom::kSignature);
    EXPECT_EQ(check.ax != 0, d == 'E' || d == 'F') << d;
  }
  FarPtr driver = findDriver();
  // The driver's header counts from A = 1, unlike the INT 2Fh calls: E: is 5 here and 4 there.
  EXPECT_EQ(m.mem().rb(driver + pc::dosdev::kHdrDriveLetter), 'E' - 'A' + 1);

  // A request sent through the redirector reaches the drive's own unit.
  newRequest(0, pc::dosdev::kCmdIoctlInput);
  // The request names unit 0 although F: is unit 1, so the redirector has to fill in the unit
  // itself. The answer proves it: the sector count must be that of image B.
  m.mem().wb(kControl, pc::dosdev::kIoctlVolumeSize);
  m.mem().wfar(kRequest + pc::dosdev::kReqTransfer, kControl);
  Regs send;
  send.cx = 'F' - 'A';
  send.es = kRequest.seg;
  send.bx = kRequest.off;
  send = int2f(0x1510, send);
  EXPECT_FALSE(send.cf());
  EXPECT_EQ(m.mem().rw(kRequest + pc::dosdev::kReqStatus), pc::dosdev::kStatusDone);
  // The answer follows the code byte in the control block, hence the offset of 1.
  EXPECT_EQ(m.mem().rd(kControl + 1), imageB.size() / 2048);
  send.cx = 'C' - 'A';
  send = int2f(0x1510, send);
  EXPECT_TRUE(send.cf());
  EXPECT_EQ(send.ax, pc::doserr::kInvalidDrive);

  // DOS knows the drives as remote ones.
  Regs remote;
  // 4409h counts drives from A = 1, so F: is 6. Bit 12 of DX (1000h) marks a remote drive.
  remote.bl = 'F' - 'A' + 1;
  EXPECT_EQ(call(0x4409, remote).dx, 0x1000);
  EXPECT_EQ(readFile("F:\\MORE\\C.BIN", 4096), b["\\MORE\\C.BIN"]);
  EXPECT_EQ(readFile("E:\\A.TXT", 10), a["\\A.TXT"]);
}

TEST_F(CddriveTest, AUnitWithoutAVolumeHasADriveThatIsNotReady) {
  // Sector 16 has the "CD001" mark and a volume size, but the rest of the descriptor is zero and
  // so describes no root directory. TROVELLE accepts the image; CDDRIVE still assigns a letter but
  // finds no volume.
  writeBytes(host("RAW.ISO"), syntheticImage(20, 20));
  bootWithRedirector();
  ASSERT_EQ(trovelle("/QQ /F:RAW.ISO"), 0);
  ASSERT_EQ(cddrive("/D:TROV-ELL"), 0);
  EXPECT_EQ(console, "Drive D: = TROV-ELL unit 0 (no ISO 9660 or High Sierra volume)\r\n");
  EXPECT_EQ(err(pathCall(0x4300, "D:\\A.TXT")), pc::doserr::kNotReady);
  EXPECT_EQ(err(pathCall(0x4E00, "D:\\*.*")), pc::doserr::kNotReady);
}

TEST_F(CddriveTest, ADosWithoutASwappableDataAreaGetsNoRedirector) {
  FileTree t;
  t["\\A.TXT"] = {'a'};
  writeBytes(host("A.ISO"), HighSierraImage::build(t));
  bootWithRedirector();
  ASSERT_EQ(trovelle("/QQ /F:A.ISO"), 0);
  // A DOS that refuses AX=5D06h, as one before 4.0 does.
  FarPtr dos = m.vector(0x21);
  // Replaces INT 21h only after TROVELLE is installed, so CDDRIVE is what meets the refusal. Every
  // call except 5D06h goes on to the saved vector.
  m.setVector(0x21, m.placeEntry(FarPtr(0x5000, 0), [&](Regs& r) {
    if (r.ax != 0x5D06) return m.callInterrupt(dos, r);
    r.ax = pc::doserr::kInvalidFunction;
    r.setCf(true);
  }));
  // The state before the attempt, compared afterwards: a refused installation must leave the INT
  // 2Fh vector and the error for D: unchanged.
  FarPtr multiplex = m.vector(0x2F);
  uint16_t noDrive = err(pathCall(0x4300, "D:\\A.TXT"));
  EXPECT_EQ(cddrive("/D:TROV-ELL"), 4);
  EXPECT_EQ(console, "CDDRIVE: DOS has no swappable data area\r\n");
  EXPECT_EQ(m.vector(0x2F), multiplex);
  EXPECT_EQ(int2f(0x1500).bx, 0);
  EXPECT_EQ(err(pathCall(0x4300, "D:\\A.TXT")), noDrive);
  // Guards the comparison above, which two successful calls would also satisfy.
  EXPECT_NE(noDrive, 0);
}

TEST_F(CddriveTest, ADriveWhoseDriverWasUnloadedIsNotReady) {
  FileTree t;
  t["\\A.TXT"] = {'a'};
  writeBytes(host("A.ISO"), HighSierraImage::build(t));
  bootWithRedirector();
  ASSERT_EQ(trovelle("/QQ /F:A.ISO"), 0);
  ASSERT_EQ(cddrive("/D:TROV-ELL"), 0);
  EXPECT_EQ(readFile("D:\\A.TXT", 10), t["\\A.TXT"]);
  ASSERT_EQ(trovelle("/U"), 0);  // TROVELLE does not ask whether a redirector still uses it
  // B.TXT was never on the disc, so a drive that still read its directory would report file not
  // found. Not ready shows that the missing driver is noticed first.
  EXPECT_EQ(err(pathCall(0x4300, "D:\\B.TXT")), pc::doserr::kNotReady);
  Regs send;
  send.cx = 'D' - 'A';
  send.es = kRequest.seg;
  send.bx = kRequest.off;
  // No request was built at kRequest here; the error is expected in carry and AX, not in a status
  // word.
  send = int2f(0x1510, send);
  EXPECT_TRUE(send.cf());
  EXPECT_EQ(send.ax, pc::doserr::kNotReady);
}

TEST_F(CddriveTest, ADirectoryOfMoreEntriesThanASixteenBitCountIsSearchedWhole) {
  // 65,533 entries and the label, "." and ".." pass 65,535; the last names lie beyond 65,536.
  constexpr int kFiles = 65600;
  FileTree t;
  for (int i = 0; i < kFiles; ++i) {
    // Five hex digits number the files from F00000 to F1003F (65,599), which keeps the names
    // within 8.3 and in ascending order, with ZLAST.TXT after them all.
    char name[32];
    std::snprintf(name, sizeof name, "\\BIG\\F%05X.DAT", i);
    t[name] = {};
  }
  t["\\BIG\\ZLAST.TXT"] = {'z'};
  writeBytes(host("BIG.ISO"), HighSierraImage::build(t));
  bootWithRedirector();
  ASSERT_EQ(trovelle("/QQ /F:BIG.ISO"), 0);
  ASSERT_EQ(cddrive("/D:TROV-ELL"), 0);

  // The limit is 65,610 where 65,603 entries are expected. A search that wrapped round would give
  // too many and fail the count, but would still stop.
  auto all = find("D:\\BIG\\*.*", pc::dosattr::kDirectory, kFiles + 10);
  ASSERT_EQ(all.size(), kFiles + 3u) << "., .., the files and ZLAST.TXT, each once";
  EXPECT_EQ(all[2].name, "F00000.DAT");
  EXPECT_EQ(all.back().name, "ZLAST.TXT");
  std::set<std::string> names;
  for (const Found& f : all) names.insert(f.name);
  EXPECT_EQ(names.size(), all.size());

  EXPECT_TRUE(find("D:\\BIG\\NOSUCH.TXT", 0).empty());
  EXPECT_EQ(err(pathCall(0x4E00, "D:\\BIG\\NOSUCH.TXT")), pc::doserr::kFileNotFound);
  // Matches F10030 to F1003F, files 65,584 to 65,599: 16 names, all past the point where a 16-bit
  // entry number would wrap.
  auto beyond = find("D:\\BIG\\F1003?.DAT", 0, 100);
  ASSERT_EQ(beyond.size(), 16u);
  EXPECT_EQ(beyond[0].name, "F10030.DAT");
  auto last = find("D:\\BIG\\ZLAST.TXT", 0);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].size, 1u);
  EXPECT_EQ(readFile("D:\\BIG\\ZLAST.TXT", 10), t["\\BIG\\ZLAST.TXT"]);
}

// The same tree through three kinds of image.
enum class DriveImage { Genisoimage, Xorriso, HighSierra };

class CddriveImageTest : public CddriveTest, public ::testing::WithParamInterface<DriveImage> {
 protected:
  void SetUp() override {
    tree = sampleTree();
    DriveImage s = GetParam();
    if (s == DriveImage::HighSierra) {
      // Built in the test itself, so this kind needs no host tool and is not skipped. The empty
      // directory is passed separately because the tree's entries are files.
      writeBytes(host("CD.ISO"), HighSierraImage::build(tree, {"\\EMPTYDIR"}));
    } else {
      std::string tool = s == DriveImage::Genisoimage ? "genisoimage" : "xorriso";
      if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
      writeTree(scratch.path() / "tree", tree);
      ASSERT_TRUE(makeIso(tool, scratch.path() / "tree", host("CD.ISO")));
    }
    bootWithRedirector();
    ASSERT_EQ(trovelle("/QQ /F:CD.ISO"), 0);
    ASSERT_EQ(cddrive("/D:TROV-ELL"), 0) << console;
  }
  TempDir scratch;
  FileTree tree;
};

TEST_P(CddriveImageTest, EveryFileReadsByteExactAndEveryDirectoryListsThroughTheDrive) {
  const uint16_t chunks[] = {1000, 2048, 7, 65000, 4096};
  size_t i = 0;
  for (const auto& [path, data] : tree) {
    // Large files swap the 7-byte piece for 777: 70,000 bytes would otherwise take 10,001 reads
    // instead of 91. The sizes cover pieces below, equal to and above a 2048-byte sector, aligned
    // and not.
    uint16_t chunk = data.size() > 20000 && chunks[i % 5] == 7 ? 777 : chunks[i % 5];
    ++i;
    EXPECT_EQ(readFile("D:" + path, chunk), data) << path << " in pieces of " << chunk;
  }
  std::map<std::string, size_t> files;
  std::set<std::string> dirs;
  walk("D:", "", files, dirs);
  std::map<std::string, size_t> expected;
  for (const auto& [path, data] : tree) expected[path] = data.size();
  // Comparing whole maps also catches files that the drive lists but the tree does not have.
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(dirs.count("\\EMPTYDIR"));
  EXPECT_TRUE(dirs.count("\\A\\B\\C\\D\\E\\F"));
}

TEST_P(CddriveImageTest, TheDriveWorksAsAnyOtherAndRefusesWrites) {
  using namespace pc::doserr;
  // Current directory, relative names, seeks and sizes.
  ASSERT_EQ(err(pathCall(0x3B00, "D:\\A\\B")), 0);
  // DL counts from A = 1, so 4 is D:. The path comes back without drive or leading backslash, as
  // "A\B".
  Regs cwd;
  cwd.dl = 4;
  cwd.ds = kPathSeg;
  cwd.si = 0x100;
  EXPECT_EQ(err(call(0x4700, cwd)), 0);
  EXPECT_EQ(m.mem().readz(FarPtr(kPathSeg, 0x100), 64), "A\\B");
  // No backslash after "D:", so the name starts from the current directory \A\B set above.
  EXPECT_EQ(readFile("D:C\\D\\E\\F\\DEEP.TXT", 4096), tree["\\A\\B\\C\\D\\E\\F\\DEEP.TXT"]);
  EXPECT_EQ(err(pathCall(0x3B00, "D:..\\..\\NOEXT")), kPathNotFound);
  EXPECT_EQ(err(pathCall(0x3B00, "D:\\NONE")), kPathNotFound);
  Regs o = pathCall(0x3D00, "D:\\BIG.BIN");
  ASSERT_EQ(err(o), 0);
  Regs seek;
  seek.bx = o.ax;
  // CX:DX is the signed offset FFFFFFF6h, -10, and 4202h counts from the end. The new position
  // returns in DX:AX.
  seek.cx = 0xFFFF;
  seek.dx = 0xFFF6;  // 10 bytes before the end
  seek = call(0x4202, seek);
  const auto& big = tree["\\BIG.BIN"];
  EXPECT_EQ((uint32_t(seek.dx) << 16 | seek.ax), big.size() - 10);
  Regs rd;
  rd.bx = o.ax;
  rd.cx = 100;
  rd.ds = kData.seg;
  rd.dx = 0;
  rd = call(0x3F00, rd);
  // Asking for 100 bytes with 10 left is a short read, not an error.
  EXPECT_EQ(rd.ax, 10);
  EXPECT_EQ(std::vector<uint8_t>(m.mem().span(kData.linear(), 10).begin(), m.mem().span(kData.linear(), 10).end()),
            std::vector<uint8_t>(big.end() - 10, big.end()));
  Regs wr = rd;
  wr.cx = 1;
  EXPECT_EQ(err(call(0x4000, wr)), kAccessDenied);
  Regs c;
  c.bx = o.ax;
  EXPECT_EQ(err(call(0x3E00, c)), 0);

  // Attributes: read-only files and directories.
  Regs attr = pathCall(0x4300, "D:\\README.TXT");
  EXPECT_EQ(err(attr), 0);
  EXPECT_EQ(attr.cx, pc::dosattr::kReadOnly);
  EXPECT_EQ(pathCall(0x4300, "D:\\MANY").cx, pc::dosattr::kReadOnly | pc::dosattr::kDirectory);
  // The error tells which part is missing: the last name gives file not found, a directory on the
  // way gives path not found.
  EXPECT_EQ(err(pathCall(0x4300, "D:\\NONE.TXT")), kFileNotFound);
  EXPECT_EQ(err(pathCall(0x4300, "D:\\NONE\\X.TXT")), kPathNotFound);

  // Searches: patterns, the directory's own entries, the label.
  auto many = find("D:\\MANY\\F1?5.DAT", 0);
  ASSERT_EQ(many.size(), 2u);
  EXPECT_EQ(many[0].name, "F105.DAT");
  EXPECT_EQ(many[0].size, 105u * 37);
  EXPECT_EQ(many[1].name, "F115.DAT");
  auto own = find("D:\\A\\*.*", pc::dosattr::kDirectory);
  ASSERT_GE(own.size(), 3u);
  EXPECT_EQ(own[0].name, ".");
  EXPECT_EQ(own[1].name, "..");
  EXPECT_TRUE(find("D:\\A\\*.*", 0).empty()) << "only directories and files with other attributes are in \\A";
  auto label = find("D:\\*.*", pc::dosattr::kLabel);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].attributes, pc::dosattr::kLabel);
  EXPECT_EQ(label[0].name, GetParam() == DriveImage::HighSierra ? "HSVOL" : "TESTVOL");
  if (GetParam() == DriveImage::HighSierra) {  // recorded 1986-05-01 12:00:00
    auto readme = find("D:\\README.TXT", 0);
    ASSERT_EQ(readme.size(), 1u);
    // 1986 is year 6, so the date is 3072 + 160 + 1 = 0CA1h; noon is 12 << 11 = 6000h.
    EXPECT_EQ(readme[0].date, (6 << 9) | (5 << 5) | 1);
    EXPECT_EQ(readme[0].time, 12 << 11);
  }
  EXPECT_EQ(err(pathCall(0x4E00, "D:\\NONE\\*.*")), kPathNotFound);
  EXPECT_EQ(err(pathCall(0x4E00, "D:\\*.XYZ")), kFileNotFound);

  // Nothing on the drive changes.
  struct Write {
    uint16_t ax;
    const char* path;
  } writes[] = {{0x3C00, "D:\\NEW.TXT"},    {0x5B00, "D:\\NEW.TXT"},    {0x3D01, "D:\\README.TXT"},
                {0x3D02, "D:\\README.TXT"}, {0x4100, "D:\\README.TXT"}, {0x3900, "D:\\NEWDIR"},
                {0x3A00, "D:\\EMPTYDIR"},   {0x4301, "D:\\README.TXT"}};
  // CX is 0 in each call, so 4301h here tries to clear the read-only attribute.
  for (const Write& w : writes) EXPECT_EQ(err(pathCall(w.ax, w.path)), kAccessDenied) << w.path;
  // Rename takes the new name at ES:DI. It sits at offset 100h because pathCall writes the old one
  // at 0.
  m.mem().writez(FarPtr(kPathSeg, 0x100), "D:\\OTHER.TXT");
  Regs ren;
  ren.es = kPathSeg;
  ren.di = 0x100;
  EXPECT_EQ(err(pathCall(0x5600, "D:\\README.TXT", ren)), kAccessDenied);

  // The volume's size as the drive's space, nothing free.
  Regs space;
  space.dl = 4;
  space = call(0x3600, space);
  EXPECT_EQ(space.cx, 2048);
  EXPECT_EQ(space.bx, 0);
  // DX counts clusters, and the comparison takes them as one sector each. The file size is rounded
  // down to whole sectors first.
  EXPECT_EQ(space.dx * 2048u, fs::file_size(host("CD.ISO")) / 2048 * 2048);
}

INSTANTIATE_TEST_SUITE_P(Sources, CddriveImageTest,
                         ::testing::Values(DriveImage::Genisoimage, DriveImage::Xorriso, DriveImage::HighSierra),
                         [](const ::testing::TestParamInfo<DriveImage>& p) {
                           return p.param == DriveImage::Genisoimage ? "genisoimage"
                                  : p.param == DriveImage::Xorriso   ? "xorriso"
                                                                     : "HighSierra";
                         });

}  // namespace
}  // namespace trovelle::test

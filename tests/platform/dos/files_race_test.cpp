// Confinement under races: while a host thread flips a name of the drive between an inside
// file and a link to a file outside, or swaps a directory of the drive with a link to a
// directory outside, DOS works on those names; nothing outside may change and no byte of
// an outside file may reach DOS. Bounded by a count of DOS calls, not by time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/dos/unique_fd.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;

// Everything that can be told of a tree: each entry's kind, permission bits, content or link
// target, and DOS attribute.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(in), {});
    }
    char attr[32] = {};
    if (::lgetxattr(e.path().c_str(), "user.DOSATTRIB", attr, sizeof attr - 1) > 0) what += std::string(" @") + attr;
    out[fs::relative(e.path(), root).string()] = what;
  }
  return out;
}

class FilesRaceTest : public FilesFixture {
 protected:
  static constexpr const char* kVictim = "victim: outside content";
  static constexpr int kRounds = 400;

  void SetUp() override {
    outside.emplace("outside");
    outside->put("VICTIM.TXT", kVictim);
    outside->put("DIR/F.TXT", kVictim);
    outside->put("DIR/OUTONLY.TXT", kVictim);
    ::chmod((outside->path() / "VICTIM.TXT").c_str(), 0644);
    before = snapshot(outside->path());
    FilesFixture::SetUp();
    drive.reset(::open(c.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(drive.valid());
  }
  void TearDown() override {
    stop = true;
    if (flipper.joinable()) flipper.join();
  }

  // Runs `flip` on a thread until the test ends, with a pause between flips short beside a DOS
  // call, so that the flips do not starve DOS of the directory.
  template <typename Flip>
  void startFlipping(Flip flip) {
    flipper = std::thread([this, flip] {
      while (!stop) {
        flip();
        std::this_thread::sleep_for(std::chrono::microseconds(5));
      }
    });
  }

  // A read through DOS: what it got must not come from outside.
  void readChecked(std::string_view path) {
    int h = open(path, 0);
    if (h < 0) return;
    ++reads;
    std::string got = read(h, 64);
    close(h);
    if (got.find("victim") != std::string::npos) ++leaks;
  }
  // A search through DOS: no outside name, and no outside size.
  void searchChecked(std::string_view pattern) {
    Regs in;
    in.cx = 0x37;
    Regs r = callPath(0x4E00, pattern, in);
    for (int n = 0; !r.cf() && n < 20; ++n) {
      Regs dta = call(0x2F00);
      FarPtr at(dta.es, dta.bx);
      if (m.mem().readz(at + 0x1E, 13) == "OUTONLY.TXT") ++leaks;
      if (m.mem().rd(at + 0x1A) == std::string_view(kVictim).size()) ++leaks;
      r = call(0x4F00);
    }
  }
  void writeThrough(std::string_view path, Regs how) {
    m.mem().writez(FarPtr(kScratch, 0), path);
    how.ds = kScratch;
    (how.ah == 0x6C ? how.si : how.dx) = 0;
    Regs r = call(how.ax, how);
    if (r.cf()) return;
    write(r.ax, "written by DOS");
    close(r.ax);
  }
  void setAttributes(std::string_view path, uint16_t attributes) {
    Regs in;
    in.cx = attributes;
    callPath(0x4301, path, in);
  }
  void rename(std::string_view from, std::string_view to) {
    Regs in;
    in.es = kScratch;
    in.di = 0x100;
    m.mem().writez(FarPtr(kScratch, 0x100), to);
    callPath(0x5600, from, in);
  }
  void expectOutsideUntouched() {
    stop = true;
    flipper.join();
    EXPECT_GT(reads, 0) << "DOS never reached the inside file";
    EXPECT_EQ(leaks, 0) << "DOS saw outside content";
    EXPECT_EQ(snapshot(outside->path()), before) << "something outside changed";
  }

  std::optional<TempDir> outside;
  std::map<std::string, std::string> before;
  UniqueFd drive;
  std::thread flipper;
  std::atomic<bool> stop{false};
  int leaks = 0;
  int reads = 0;  // opens that succeeded: the inside file was reached
};

TEST_F(FilesRaceTest, AFileFlippingWithALinkToOutside) {
  writeFile("MASTER.DAT", "inside");
  std::string target = "../" + outside->path().filename().string() + "/VICTIM.TXT";
  int dir = drive.get();
  startFlipping([dir, target] {
    ::symlinkat(target.c_str(), dir, ".link");
    ::renameat(dir, ".link", dir, "W.TXT");
    ::linkat(dir, "MASTER.DAT", dir, ".file", 0);
    ::renameat(dir, ".file", dir, "W.TXT");
  });
  for (int i = 0; i < kRounds; ++i) {
    readChecked("W.TXT");
    searchChecked("W.TXT");
    searchChecked("*.TXT");
    Regs create;
    create.ax = 0x3C00;
    writeThrough("W.TXT", create);
    Regs openForWrite;
    openForWrite.ax = 0x3D01;
    writeThrough("W.TXT", openForWrite);
    Regs extended;
    extended.ax = 0x6C00;
    extended.bx = 2;
    extended.dx = 0x12;  // replace if it exists, create if not
    writeThrough("W.TXT", extended);
    setAttributes("W.TXT", 0x01);
    setAttributes("W.TXT", 0x20);
    rename("W.TXT", "V.TXT");
    callPath(0x4100, "V.TXT");
    callPath(0x4100, "W.TXT");
  }
  expectOutsideUntouched();
}

TEST_F(FilesRaceTest, ADirectorySwappedWithALinkToOutside) {
  c.put("D/F.TXT", "inside");
  fs::create_directory_symlink(outside->path() / "DIR", c.path() / "L");
  int dir = drive.get();
  startFlipping([dir] { ::renameat2(dir, "D", dir, "L", RENAME_EXCHANGE); });
  for (int i = 0; i < kRounds; ++i) {
    readChecked("D\\F.TXT");
    readChecked("L\\F.TXT");
    searchChecked("D\\*.*");
    Regs create;
    create.ax = 0x3C00;
    writeThrough("D\\NEW.TXT", create);
    writeThrough("D\\F.TXT", create);
    setAttributes("D\\F.TXT", 0x03);
    setAttributes("D\\F.TXT", 0x20);
    rename("D\\F.TXT", "D\\G.TXT");
    rename("D\\G.TXT", "D\\F.TXT");
    callPath(0x4100, "D\\NEW.TXT");
    callPath(0x4100, "D\\OUTONLY.TXT");
    callPath(0x3900, "D\\SUB");
    callPath(0x3A00, "D\\SUB");
    if (err(callPath(0x3B00, "D")) == 0) {
      readChecked("F.TXT");
      Regs createHere;
      createHere.ax = 0x3C00;
      writeThrough("HERE.TXT", createHere);
      callPath(0x4100, "HERE.TXT");
      callPath(0x3B00, "\\");
    }
  }
  expectOutsideUntouched();
}

}  // namespace
}  // namespace pc::test

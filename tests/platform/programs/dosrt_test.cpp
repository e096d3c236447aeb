// The DOS runtime of the platform's programs, run inside a program as they run it: its one
// error shape (DOS's error code), and what it does beyond a single call (pieces through the
// transfer buffer, whole files, the environment, searches).
#include "platform/programs/dosrt/dosrt.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

class DosRuntime : public DosFixture {
 protected:
  // Runs `body` as a program with the runtime on a small transfer buffer.
  void run(std::function<void(dosrt::Runtime&)> body, const std::string& tail = "") {
    addProgram("RT.EXE", [body](Machine& mm, Regs& entry, Program&) {
      dosrt::Runtime rt(mm, entry.ds, dosrt::Scratch{.transferSize = 0x40});
      body(rt);
      return 0;
    });
    boot(DosConfig{.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "TEMP=C:\\"}});
    ASSERT_EQ(dos->run("Z:\\RT.EXE", tail).value(), 0);
  }
};

TEST_F(DosRuntime, FailuresComeBackAsDosErrorCodes) {
  writeFile("HERE.TXT", "x");
  run([](dosrt::Runtime& rt) {
    EXPECT_EQ(rt.open("C:\\NONE.TXT", dosrt::kRead).error(), doserr::kFileNotFound);
    EXPECT_EQ(rt.open("C:\\NODIR\\X.TXT", dosrt::kRead).error(), doserr::kPathNotFound);
    EXPECT_EQ(rt.create("Z:\\NEW.TXT").error(), doserr::kAccessDenied);
    EXPECT_EQ(rt.createNew("C:\\HERE.TXT").error(), doserr::kFileExists);
    EXPECT_EQ(rt.remove("C:\\NONE.TXT").error(), doserr::kFileNotFound);
    EXPECT_EQ(rt.close(99).error(), doserr::kInvalidHandle);
    EXPECT_EQ(rt.changeDirectory("C:\\NONE").error(), doserr::kPathNotFound);
    EXPECT_EQ(rt.findFirst("C:\\*.NONE", 0).error(), doserr::kFileNotFound);
    EXPECT_EQ(rt.diskFree(17).error(), doserr::kInvalidDrive);
    EXPECT_EQ(rt.exec("C:\\NONE.EXE", "").error(), doserr::kFileNotFound);
    EXPECT_EQ(rt.setDate({2024, 2, 30}).error(), dosrt::kInvalidData);
    EXPECT_EQ(rt.setTime({24, 0, 0, 0}).error(), dosrt::kInvalidData);
    // Paths DOS could not take are refused before DOS sees them.
    EXPECT_EQ(rt.open(std::string(128, 'A'), dosrt::kRead).error(), doserr::kPathNotFound);
    EXPECT_EQ(rt.attributes(std::string("C:\\HERE.TXT\0X", 13)).error(), doserr::kPathNotFound);
    EXPECT_EQ(rt.rename("C:\\HERE.TXT", std::string(200, 'B')).error(), doserr::kPathNotFound);
    EXPECT_TRUE(rt.isFile("C:\\HERE.TXT"));
  });
}

TEST_F(DosRuntime, WholeFilesAndPiecesGoThroughTheTransferBuffer) {
  const std::string big(0x40 * 3 + 5, 'b');
  run([&big](dosrt::Runtime& rt) {
    auto h = rt.create("C:\\BIG.TXT");
    ASSERT_TRUE(h);
    EXPECT_TRUE(rt.write(*h, big).ok());
    EXPECT_EQ(rt.seek(*h, -5, dosrt::Origin::End), big.size() - 5);
    EXPECT_TRUE(rt.commit(*h).ok());
    EXPECT_TRUE(rt.close(*h).ok());
    EXPECT_EQ(rt.commit(*h).error(), doserr::kInvalidHandle);
    EXPECT_EQ(rt.readFile("C:\\BIG.TXT", big.size()), big);
    EXPECT_EQ(rt.readFile("C:\\BIG.TXT", big.size() - 1).error(), doserr::kNoMemory);
    // Bytes as they are, zeros and all, whatever piece of the transfer buffer they end in.
    const std::vector<uint8_t> binary = {0x00, 0xFF, 0x1A, 0x00, 0x0D, 0x0A, 0x80};
    auto b = rt.create("C:\\BIN.DAT");
    ASSERT_TRUE(b);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(rt.write(*b, binary).ok());
    EXPECT_TRUE(rt.close(*b).ok());
    auto bytes = rt.readBytes("C:\\BIN.DAT", binary.size() * 20);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), binary.size() * 20);
    for (size_t i = 0; i < bytes->size(); ++i) ASSERT_EQ((*bytes)[i], binary[i % binary.size()]) << i;
    EXPECT_EQ(rt.readBytes("C:\\BIN.DAT", binary.size() * 20 - 1).error(), doserr::kNoMemory);
    EXPECT_EQ(rt.readBytes("NUL", 10).error(), doserr::kAccessDenied);
    EXPECT_EQ(rt.readBytes("C:\\NONE.DAT", 10).error(), doserr::kFileNotFound);
    EXPECT_EQ(rt.readFile("CON", 10).error(), doserr::kAccessDenied);  // a device is no file
    auto temp = rt.createTemporary("C:\\");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->path.rfind("C:\\", 0), 0u);
    EXPECT_TRUE(rt.isFile(temp->path));
    { dosrt::OpenHandle closing(rt, temp->handle); }
    EXPECT_EQ(rt.close(temp->handle).error(), doserr::kInvalidHandle);  // the guard closed it
    EXPECT_TRUE(rt.remove(temp->path).ok());
  });
  EXPECT_EQ(std::filesystem::file_size(c.path() / "BIG.TXT"), big.size());
}

TEST_F(DosRuntime, SearchesDirectoriesAndTheEnvironment) {
  writeFile("A.TXT", "a");
  writeFile("B.TXT", "bb");
  std::filesystem::create_directory(c.path() / "SUB");
  run(
      [](dosrt::Runtime& rt) {
        std::vector<std::string> found;
        for (auto e = rt.findFirst("C:\\*.TXT", 0); e; e = rt.findNext()) found.push_back(e->name);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"A.TXT", "B.TXT"}));
        EXPECT_TRUE(rt.findFirst("C:\\SUB", dosattr::kDirectory)->isDirectory());
        EXPECT_TRUE(rt.changeDirectory("C:\\SUB").ok());
        EXPECT_EQ(rt.currentPath(), "C:\\SUB");
        EXPECT_EQ(rt.currentDirectory(3), "SUB");
        EXPECT_EQ(rt.trueName("..\\A.TXT"), "C:\\A.TXT");
        EXPECT_EQ(rt.env("TEMP"), "C:\\");
        EXPECT_EQ(rt.env("temp"), std::nullopt);  // names as DOS keeps them, in upper case
        EXPECT_EQ(rt.commandTail(), " the tail");
      },
      " the tail");
}

}  // namespace
}  // namespace pc::test

// The demo machine's media and installed system, as VOLKIT sees them: every installed package
// removes cleanly (its list names files that exist), every archive on the media installs, and
// removing them all leaves C:\ORDANE as bare as it started.
#include <algorithm>

#include "platform/programs/volkit.h"
#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/platform/programs/zip_maker.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;

fs::path demoMachine() { return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "examples" / "demo-machine"; }

class DemoMedia : public DosFixture {};

TEST_F(DemoMedia, EveryInstalledPackageRemovesAndEveryArchiveInstallsAndRemoves) {
  fs::copy(demoMachine() / "C", c.path(), fs::copy_options::recursive);
  programs.add(commandInterpreterProgram());
  programs.add(volkitProgram());
  DosConfig config;
  config.drives['D'] = demoMachine() / "D";
  config.environment.push_back("DOSDIR=C:\\ORDANE");
  boot(std::move(config));
  auto volkit = [&](const std::string& args) {
    console.clear();
    return dos->run("Z:\\COMMAND.COM", "/C C:\\ORDANE\\BIN\\VOLKIT.EXE " + args);
  };

  std::vector<std::string> installed, archives;
  for (auto& e : fs::directory_iterator(c.path() / "ORDANE/PACKAGES")) installed.push_back(e.path().stem().string());
  for (auto& e : fs::recursive_directory_iterator(demoMachine() / "D/PACKAGES"))
    if (e.path().extension() == ".ZIP") archives.push_back(e.path().lexically_relative(demoMachine() / "D").string());
  ASSERT_EQ(installed.size(), 7u);
  ASSERT_EQ(archives.size(), 15u);

  for (const std::string& name : installed) {
    EXPECT_EQ(volkit("remove " + name), 0) << console;
    EXPECT_EQ(console.find("already gone"), std::string::npos) << console;
  }
  for (std::string path : archives) {
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_EQ(volkit("install D:\\" + path), 0) << console;
  }
  for (const std::string& path : archives) EXPECT_EQ(volkit("remove " + fs::path(path).stem().string()), 0) << console;

  std::vector<std::string> left;
  for (const auto& [name, data] : hostTree(c.path() / "ORDANE"))
    if (name.back() != '/') left.push_back(name);
  EXPECT_EQ(left, std::vector<std::string>{"BIN/VOLKIT.EXE"});
}

}  // namespace
}  // namespace pc::test

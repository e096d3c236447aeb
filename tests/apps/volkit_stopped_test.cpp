// VOLKIT stopped dead. strace SIGKILLs the runner (ordane-pc, running VOLKIT) before the Nth
// call of each kind that changes files on the host (write, mkdir, rename, unlink), for every N
// that a whole run reaches, in an install and in a removal; then the next runs are checked. A
// kill keeps every call made before it, so these are all the states that the files can be left
// in. A power loss keeps only what was committed: the trace of a whole run shows each commit
// (the host's fsync) in its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/programs/zip_maker.h"
#include "tests/support/host_command.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using ordane::test::HostRun;
using ordane::test::runHost;
using ordane::test::shellQuoted;
using ordane::test::TempDir;
using Tree = std::map<std::string, std::string>;

// The calls that change files. Between two of them the files change only by a file's creation
// right before its first write, and a commit (fsync) changes nothing that a kill could show.
const std::vector<std::string> kChanges = {"pwrite64", "mkdirat", "renameat2", "renameat", "unlinkat", "ftruncate"};

// One call of a trace (strace -y): its name, the path of its first argument, the whole line.
struct Call {
  std::string name, path, line;
};

std::vector<Call> readTrace(const fs::path& file) {
  std::vector<Call> calls;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // "PID  name(arguments) = result"
    size_t open = line.find('('), start = line.find_first_not_of(' ', line.find(' '));
    if (line.find(" resumed>") != std::string::npos || open == std::string::npos || start > open) continue;
    Call c{line.substr(start, open - start), "", line};
    size_t lt = line.find('<', open), gt = line.find('>', lt);
    if (lt != std::string::npos && gt != std::string::npos && lt < line.find(',', open))
      c.path = line.substr(lt + 1, gt - lt - 1);
    calls.push_back(std::move(c));
  }
  return calls;
}

// What tells `now` from `expected`, file by file: "+NAME", "-NAME", "NAME: 3 bytes, not 33000".
std::vector<std::string> differences(const Tree& now, const Tree& expected) {
  std::vector<std::string> out;
  for (const auto& [name, data] : now) {
    auto it = expected.find(name);
    if (it == expected.end())
      out.push_back("+" + name);
    else if (it->second != data)
      out.push_back(name + ": " + std::to_string(data.size()) + " bytes, not " + std::to_string(it->second.size()));
  }
  for (const auto& [name, data] : expected)
    if (!now.count(name)) out.push_back("-" + name);
  return out;
}

void restore(const fs::path& dir, const Tree& tree) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, data] : tree)
    if (name.back() == '/')
      fs::create_directories(dir / name);
    else
      pc::test::writeHostFile(dir / name, data);
}

class VolkitStopped : public testing::Test {
 protected:
  void SetUp() override {
    exe = ordane::test::builtExecutable("ordane-pc");
    ASSERT_TRUE(fs::exists(exe)) << exe;
    if (runHost("strace -f -qq -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
    fs::path base = work.path() / "base";
    for (const char* d : {"ORDANE/BIN", "ORDANE/DOC", "ORDANE/APPINFO", "ORDANE/PACKAGES"})
      fs::create_directories(base / d);
    pc::test::writeHostFile(base / "ORDANE/BIN/VOLKIT.EXE", "placeholder");
    pc::test::writeHostFile(base / "ORDANE/BIN/OTHER.EXE", "another package's program");
    pc::test::writeHostFile(base / "ORDANE/PACKAGES/OTHER.LST", "BIN\\OTHER.EXE\r\n");
    std::string program(33000, '\0');  // two writes of VOLKIT's
    for (size_t i = 0; i < program.size(); ++i) program[i] = char('A' + i % 26);
    fs::create_directories(work.path() / "D");
    ASSERT_EQ(pc::test::makeZip(work.path() / "D/EDIT.ZIP", {{"BIN/EDIT.EXE", program},
                                                             {"DOC/EDIT/README.TXT", "Read me.\r\n"},
                                                             {"APPINFO/EDIT.LSM", "Begin3\r\nVersion: 1\r\nEnd\r\n"}}),
              "");
    notInstalled = pc::test::hostTree(base);
    HostRun first = volkit(base, kInstall);
    ASSERT_EQ(first.status, 0) << first.output;
    installed = pc::test::hostTree(base);
    ASSERT_TRUE(installed.count("ORDANE/PACKAGES/EDIT.LST"));
  }

  std::string command(const fs::path& c, const std::string& args) const {
    std::string line = shellQuoted(exe.string()) + " --drive " + shellQuoted("C=" + c.string()) + " --drive " +
                       shellQuoted("D=" + (work.path() / "D").string()) +
                       " --env 'DOSDIR=C:\\ORDANE' /C 'C:\\ORDANE\\BIN\\VOLKIT.EXE'";
    for (size_t at = 0; at < args.size();) {
      size_t end = std::min(args.find(' ', at), args.size());
      line += " " + shellQuoted(args.substr(at, end - at));
      at = end + 1;
    }
    return line + " </dev/null";
  }
  HostRun volkit(const fs::path& c, const std::string& args) const { return runHost(command(c, args)); }

  // strace around the runner; LeakSanitizer cannot look at a process that is being traced.
  std::string strace(const std::string& options, const fs::path& c, const std::string& args) const {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq " + options + " " +
           command(c, args);
  }

  // The changes and commits of a whole run of `args` on `from`.
  std::vector<Call> traced(const Tree& from, const std::string& args) {
    restore(dir, from);
    fs::path log = work.path() / "trace.txt";
    std::string calls = "fsync";
    for (const std::string& c : kChanges) calls += "," + c;
    HostRun run = runHost(strace("-y -o " + shellQuoted(log.string()) + " -e trace=" + calls, dir, args));
    EXPECT_EQ(run.status, 0) << run.output;
    return readTrace(log);
  }

  // Stops `args` before every change it makes to `from`; after each stop the package is either
  // installed whole (its list there) or not installed, and both the next remove and the next
  // install finish with it as they should. Gives the number of stops.
  int stopEverywhere(const Tree& from, const std::string& args) {
    std::map<std::string, int> counts;
    for (const Call& c : traced(from, args)) ++counts[c.name];
    int stops = 0;
    fs::path copy = work.path() / "copy";
    for (const std::string& call : kChanges)
      for (int n = 1; n <= counts[call]; ++n) {
        SCOPED_TRACE(args + ", stopped before " + call + " number " + std::to_string(n));
        restore(dir, from);
        HostRun run = runHost(
            strace("-o /dev/null -e trace=" + call + " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n),
                   dir, args));
        if (run.status != -1 && run.status != 128 + 9) {
          ADD_FAILURE() << "not killed: " << run.status << "\n" << run.output;
          continue;
        }
        ++stops;
        Tree left = pc::test::hostTree(dir);
        if (left.count("ORDANE/PACKAGES/EDIT.LST")) {
          EXPECT_EQ(differences(left, installed), std::vector<std::string>{}) << "a list without its files";
        }
        restore(copy, left);

        HostRun removed = volkit(dir, "remove EDIT");
        EXPECT_TRUE(removed.status == 0 || removed.status == 2) << removed.output;
        EXPECT_EQ(differences(pc::test::hostTree(dir), notInstalled), std::vector<std::string>{}) << removed.output;
        HostRun again = volkit(copy, kInstall);
        EXPECT_TRUE(again.status == 0 || again.status == 4) << again.output;
        EXPECT_EQ(differences(pc::test::hostTree(copy), installed), std::vector<std::string>{}) << again.output;
      }
    return stops;
  }

  // The index of the first call at or after `from` that `is` accepts; calls.size() when none does.
  template <typename Is>
  static size_t find(const std::vector<Call>& calls, size_t from, Is is) {
    while (from < calls.size() && !is(calls[from])) ++from;
    return from;
  }

  static constexpr const char* kInstall = "install D:\\EDIT.ZIP";
  TempDir work;
  fs::path exe, dir = work.path() / "C";
  Tree notInstalled, installed;
};

TEST_F(VolkitStopped, AnInstallKilledAtAnyWriteIsTakenBackOrFinishedByTheNextRun) {
  EXPECT_GE(stopEverywhere(notInstalled, kInstall), 8);
}

TEST_F(VolkitStopped, ARemovalKilledAtAnyChangeIsFinishedByTheNextRun) {
  EXPECT_GE(stopEverywhere(installed, "remove EDIT"), 6);
}

TEST_F(VolkitStopped, EveryFileIsCommittedBeforeTheRecordThatReliesOnIt) {
  std::vector<Call> calls = traced(notInstalled, kInstall);
  const std::string root = fs::canonical(dir).string() + "/ORDANE";
  auto named = [](const std::string& name, const std::string& to) {
    return [=](const Call& c) { return c.name == name && c.line.find("\"" + to + "\"") != std::string::npos; };
  };
  auto on = [](const std::string& name, const std::string& path) {
    return [=](const Call& c) { return c.name == name && c.path == path; };
  };
  // Within [from, to): fsync of each path.
  auto committed = [&](size_t from, size_t to, const std::vector<std::string>& paths) {
    for (const std::string& p : paths) EXPECT_LT(find(calls, from, on("fsync", p)), to) << p;
  };
  const size_t journal = find(calls, 0, named("renameat2", "EDIT.INS"));
  const size_t list = find(calls, 0, named("renameat2", "EDIT.LST"));
  ASSERT_LT(journal, list);
  const size_t firstFile = find(
      calls, 0, [&](const Call& c) { return c.name == "pwrite64" && c.path.find("/PACKAGES/") == std::string::npos; });
  EXPECT_LT(journal, firstFile);
  committed(0, journal, {root + "/PACKAGES/EDIT.$$$"});
  committed(journal, firstFile, {root + "/PACKAGES/EDIT.INS", root + "/PACKAGES", root});
  const std::vector<std::vector<std::string>> files = {
      {"BIN/EDIT.EXE", "BIN"}, {"DOC/EDIT/README.TXT", "DOC/EDIT", "DOC"}, {"APPINFO/EDIT.LSM", "APPINFO"}};
  for (const auto& file : files) {
    SCOPED_TRACE(file[0]);
    size_t written = 0;
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].name == "pwrite64" && calls[i].path == root + "/" + file[0]) written = i;
    ASSERT_GT(written, 0u);
    std::vector<std::string> paths = {root + "/" + file[0], root};
    for (size_t i = 1; i < file.size(); ++i) paths.push_back(root + "/" + file[i]);
    committed(written, list, paths);
  }
  committed(list, calls.size(), {root + "/PACKAGES/EDIT.LST", root + "/PACKAGES"});

  calls = traced(installed, "remove EDIT");
  const size_t removing = find(calls, 0, named("renameat2", "EDIT.REM"));
  const size_t firstGone = find(calls, 0, [](const Call& c) { return c.name == "unlinkat"; });
  ASSERT_LT(removing, firstGone);
  committed(removing, firstGone, {root + "/PACKAGES/EDIT.REM", root + "/PACKAGES"});
  EXPECT_NE(find(calls, firstGone, named("unlinkat", "EDIT.REM")), calls.size());
}

}  // namespace

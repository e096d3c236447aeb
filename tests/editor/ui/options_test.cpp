// The command line: options, run modes, the settings directory and the prompt's file name.
#include "editor/ui/options.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

// Runs ReadCommandLine inside a started program, so the tail comes through the PSP as it would
// from DOS. The result and the options are copied out within the callback for the checks that
// follow.
class OptionsTest : public KaveloTest {
 protected:
  struct Outcome {
    CommandLine result;
    EditorOptions opt;
  };
  Outcome Read(std::string_view tail) {
    Outcome out;
    Run(
        [&](Kavelo& k) {
          // Set beforehand so that the tests can tell that reading the command line clears it;
          // left at false, the check would prove nothing.
          k.opt.UpdateToggle = true;
          out.result = ReadCommandLine(k);
          out.opt = k.opt;
        },
        tail);
    return out;
  }
};

TEST_F(OptionsTest, OptionsAndTheirOrder) {
  struct Case {
    const char* tail;
    RunMode mode;
    const char* marks;
    bool showFiles, autoUpdate;
  };
  // A mode option puts the other options back to their defaults, so only what follows it counts:
  // "/NOFILES /ZEL" still shows files, "/ZEL /NOFILES" does not. Of several modes the last one
  // wins and brings its own set of marks. Tabs separate as well as blanks, and case does not
  // matter.
  const Case cases[] = {
      {"", Manager, " +XUR", true, false},
      {"   ", Manager, " +XUR", true, false},
      {"/lists", Lists, " +BAe", true, false},
      {"/LISTS /ZEL", Installer, " +XUR", true, false},
      {"/ZEL /LISTS", Lists, " +BAe", true, false},
      {"/CONFIG", Config, " +BAe", true, false},
      {"/NOFILES /ZEL", Installer, " +XUR", true, false},
      {"/ZEL /NOFILES", Installer, " +XUR", false, false},
      {"/UPDATE /ZEL", Installer, " +XUR", true, false},
      {"/ZEL /UPDATE", Installer, " +XUR", true, true},
      {"/NOFILES /FILES", Manager, " +XUR", true, false},
      {"/UPDATE /NOUPDATE", Manager, " +XUR", true, false},
      {"/nofiles\t/Update", Manager, " +XUR", false, true},
      {"/NOFILES /LISTS", Lists, " +BAe", true, false},
      {"  /ZeL   /uPdAtE  ", Installer, " +XUR", true, true},
  };
  for (const Case& c : cases) {
    Outcome o = Read(c.tail);
    EXPECT_EQ(o.result.Result, OptionsRead) << c.tail;
    EXPECT_EQ(o.opt.RunMode, c.mode) << c.tail;
    EXPECT_EQ(o.opt.StateMarks.str(), c.marks) << c.tail;
    EXPECT_EQ(o.opt.ShowFiles, c.showFiles) << c.tail;
    EXPECT_EQ(o.opt.AutoUpdate, c.autoUpdate) << c.tail;
    EXPECT_FALSE(o.opt.UpdateToggle) << c.tail;
  }
}

TEST_F(OptionsTest, HelpAndBadArgumentsStopTheReading) {
  struct Case {
    const char* tail;
    CommandLineResult result;
    const char* argument;
    RunMode mode;
  };
  // Reading stops at the first help request or unknown argument, and a mode set before it stays:
  // "/ZEL /x /LISTS" ends as Installer with "/x". Names must match in full, so "/LIST" is refused,
  // and the argument is reported as typed, with its case and quotes.
  const Case cases[] = {
      {"/HELP", HelpRequested, "", Manager},          {"/?", HelpRequested, "", Manager},
      {"/help /bogus", HelpRequested, "", Manager},   {"/bogus /HELP", BadArgument, "/bogus", Manager},
      {"/ZEL /HELP", HelpRequested, "", Installer},   {"/ZEL /x /LISTS", BadArgument, "/x", Installer},
      {"/Files:x", BadArgument, "/Files:x", Manager}, {"/LIST", BadArgument, "/LIST", Manager},
      {"-HELP", BadArgument, "-HELP", Manager},       {"/FILES:X", BadArgument, "/FILES:X", Manager},
      {"\"/ZEL\"", BadArgument, "\"/ZEL\"", Manager},
  };
  for (const Case& c : cases) {
    Outcome o = Read(c.tail);
    EXPECT_EQ(o.result.Result, c.result) << c.tail;
    EXPECT_EQ(o.result.Argument.str(), c.argument) << c.tail;
    EXPECT_EQ(o.opt.RunMode, c.mode) << c.tail;
  }
}

TEST_F(OptionsTest, AHostileCountByteReadsAtMost127Characters) {
  CommandLine result;
  Run([&](Kavelo& k) {
    pc::Memory& mem = k.m.mem();
    // The count byte at PSP:80h claims 255 characters, but the tail area from 81h to FFh has room
    // for 127. The loop fills exactly that area, its last byte being 81h + 126 = FFh.
    mem.wb(pc::FarPtr(k.svc.Psp, 0x80), 0xFF);
    for (int i = 0; i < 127; ++i) mem.wb(pc::FarPtr(k.svc.Psp, uint16_t(0x81 + i)), 'x');
    result = ReadCommandLine(k);
  });
  EXPECT_EQ(result.Result, BadArgument);
  EXPECT_EQ(result.Argument.str(), std::string(127, 'x'));
}

TEST_F(OptionsTest, EditPathFollowsTheCurrentDirectory) {
  drives.dir("C/WORK");
  // In the root the path has a single backslash; in a subdirectory one is added before the file
  // name.
  EXPECT_EQ(Read("").opt.EditPath.str(), "C:\\PACKAGES.LST");
  startDirectory = "C:\\WORK";
  Outcome o = Read("");
  EXPECT_EQ(o.opt.EditPath.str(), "C:\\WORK\\PACKAGES.LST");
  EXPECT_FALSE(o.opt.IncludeRemovals);
}

TEST_F(OptionsTest, SettingsDirProbes) {
  struct Case {
    const char* setup;  // directories to create under C:, ';'-separated
    const char* start;
    const char* tail;
    const char* want;
  };
  // The directory relative to the current one is tried before the one in the root. /CONFIG looks
  // for \VARNOK\SETUP instead and ignores ZEL\SETTINGS, and what it found is still set when /LISTS
  // follows and no ZEL\SETTINGS exists. With no match the result is empty.
  const Case cases[] = {
      {"", "C:\\", "", ""},
      {"WORK/ZEL/SETTINGS", "C:\\WORK", "", "ZEL\\SETTINGS\\"},
      {"ZEL/SETTINGS;WORK", "C:\\WORK", "", "\\ZEL\\SETTINGS\\"},
      {"ZEL/SETTINGS", "C:\\", "", "ZEL\\SETTINGS\\"},  // relative wins when both name the same place
      {"WORK/ZEL/SETTINGS", "C:\\WORK", "/CONFIG", ""},
      {"WORK/ZEL/SETTINGS;VARNOK/SETUP", "C:\\WORK", "/CONFIG", "\\VARNOK\\SETUP\\"},
      {"VARNOK/SETUP;WORK", "C:\\WORK", "/CONFIG /LISTS", "\\VARNOK\\SETUP\\"},
      {"WORK/ZEL/SETTINGS", "C:\\WORK", "/LISTS", "ZEL\\SETTINGS\\"},
  };
  for (const Case& c : cases) {
    std::string setup = c.setup;
    // Directories left by the previous case would be found again, so the drive is emptied and its
    // root created anew.
    fs::remove_all(drives.drive('C'));
    drives.dir("C");
    // "ZEL/SETTINGS;WORK" gives the pieces 0 to 11 and 13 to 16; at then becomes 18, beyond the
    // size of 17, and the loop ends. An empty setup creates nothing.
    for (size_t at = 0; at < setup.size();) {
      size_t end = setup.find(';', at);
      if (end == std::string::npos) end = setup.size();
      drives.dir("C/" + setup.substr(at, end - at));
      at = end + 1;
    }
    startDirectory = c.start;
    EXPECT_EQ(Read(c.tail).opt.SettingsDir.str(), c.want) << c.setup << " | " << c.tail;
  }
}

}  // namespace
}  // namespace kavelo::testing

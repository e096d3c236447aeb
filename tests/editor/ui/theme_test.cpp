/*
 * Checks which colours and frame settings each run mode loads, and how environment variables
 * change them in Installer mode. Apart from the last, the tests go through Loaded, which starts a
 * new rig, sets the variables and the adapter type before LoadTheme runs, and hands back a copy of
 * the theme. That copy outlives the rig, so the checks can run outside it. The override cases
 * share one test body and differ in their variables and their check.
 */
#include <gtest/gtest.h>

#include "editor/ui/theme.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

Theme Loaded(RunMode mode, const std::vector<std::string>& env, bool mono = false) {
  DosRig rig;
  rig.bios.mono = mono;
  for (const std::string& e : env) rig.Env(e);
  Theme t;
  // No expected theme has a margin of 99 (they have 1 and 5), so a run that never reached the copy
  // below cannot pass.
  t.MarginX = 99;
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = mode;
    LoadTheme(k);
    t = k.theme;
  });
  return t;
}

TEST(LoadTheme, BuiltInSetsForEachMode) {
  Theme builtIn = Loaded(RunMode::Manager, {});
  EXPECT_EQ(builtIn.MarginX, 1);
  EXPECT_EQ(builtIn.BoxAttr, 0x1F);
  EXPECT_EQ(builtIn.StandbyAttr, 0x0E);
  EXPECT_EQ(builtIn.StateFore[4], 12);
  EXPECT_EQ(builtIn.RemoveAttr, 0x4E);
  Theme installer = Loaded(RunMode::Installer, {});
  EXPECT_EQ(installer, InstallerTheme());
  // These values pin InstallerTheme() itself: the comparison above would still hold if that set
  // and the loaded theme changed together.
  EXPECT_EQ(installer.MarginX, 5);
  EXPECT_EQ(installer.BoxAttr, 0x4F);  // white on red
  EXPECT_EQ(installer.DoubleFrame, 1);
  EXPECT_EQ(installer.Shadow, 1);
  // the variables count only in Installer mode
  for (RunMode mode : {RunMode::Manager, RunMode::Lists, RunMode::Config})
    EXPECT_EQ(Loaded(mode, {"TFF=YELLOW", "TFS=single", "TSC=65"}), BuiltInTheme()) << int(mode);
}

// The status line's dark grey is not shown by a monochrome adapter: there it is normal and its
// warnings bright; the installer's colours have no status line and stay.
TEST(LoadTheme, AMonochromeAdapterShowsTheStatusLine) {
  Theme mono = Loaded(RunMode::Manager, {}, true);
  EXPECT_EQ(mono.StatusAttr, 0x07);
  EXPECT_EQ(mono.StatusWarnAttr, 0x0F);
  // The two status colours are taken from the loaded theme, so the comparison fails only if some
  // other field differs from the built-in set.
  Theme expected = BuiltInTheme();
  expected.StatusAttr = mono.StatusAttr;
  expected.StatusWarnAttr = mono.StatusWarnAttr;
  EXPECT_EQ(mono, expected);
  EXPECT_EQ(Loaded(RunMode::Installer, {}, true), InstallerTheme());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct EnvCase {
  const char* name;
  std::vector<std::string> env;
  std::function<void(const Theme&)> check;
};

class InstallerThemeTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(InstallerThemeTest, EnvironmentOverrides) { GetParam().check(Loaded(RunMode::Installer, GetParam().env)); }

// Attributes hold the background in the high four bits and the foreground in the low ones: blue
// (1) and yellow (14) give 1Eh.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerThemeTest,
    ::testing::Values(
        EnvCase{"names", {"TFB=blue", "TFF=yellow"}, [](const Theme& t) { EXPECT_EQ(t.BoxAttr, 0x1E); }},
        EnvCase{"hex_0x", {"TFF=0x0E"}, [](const Theme& t) { EXPECT_EQ(t.BoxFore, 14); }},
        EnvCase{"hex_dollar", {"TFF=$E"}, [](const Theme& t) { EXPECT_EQ(t.BoxFore, 14); }},
        EnvCase{"decimal_padded", {"TFF=  14 "}, [](const Theme& t) { EXPECT_EQ(t.BoxFore, 14); }},
        EnvCase{"mixed_case_name", {"TFF=LightGreen"}, [](const Theme& t) { EXPECT_EQ(t.BoxFore, 10); }},
        EnvCase{"no_name_no_number",
                {"TFF=LIGHT GREEN"},
                [](const Theme& t) {
                  // Text that is neither a name nor a number counts as 0, not as the installer's
                  // white: black on red is 40h.
                  EXPECT_EQ(t.BoxFore, 0);
                  EXPECT_EQ(t.BoxAttr, 0x40);
                }},
        EnvCase{"overlapping_bits_blink",
                {"TFF=31"},
                [](const Theme& t) {
                  // 31 is 1Fh: BoxFore keeps it whole, and its bit 4 lands in the background,
                  // turning 4 into 5 and the attribute into 5Fh.
                  EXPECT_EQ(t.BoxFore, 31);
                  EXPECT_EQ(t.BoxAttr, 31 | 0x40);
                }},
        EnvCase{"low_byte_kept", {"TFC=$1234"}, [](const Theme& t) { EXPECT_EQ(t.CursorAttr, 0x34); }},
        EnvCase{"highlight", {"TFH=white"}, [](const Theme& t) { EXPECT_EQ(t.HighlightFore, 15); }},
        EnvCase{"backdrop",
                {"TSB=blue", "TSF=14", "TSC=219"},
                [](const Theme& t) {
                  EXPECT_EQ(t.BackdropAttr, 0x1E);
                  EXPECT_EQ(t.BackdropChar, 219);
                }},
        EnvCase{"backdrop_defaults_kept", {"TSF=white"}, [](const Theme& t) { EXPECT_EQ(t.BackdropAttr, 0x0F); }},
        EnvCase{"single_frame",
                {"TFS=single"},
                [](const Theme& t) {
                  // A given style replaces both flags, so what it does not mention is off, though
                  // both are on by default.
                  EXPECT_EQ(t.DoubleFrame, 0);
                  EXPECT_EQ(t.Shadow, 0);
                }},
        EnvCase{"shadow_only",
                {"TFS=shadow"},
                [](const Theme& t) {
                  EXPECT_EQ(t.DoubleFrame, 0);
                  EXPECT_EQ(t.Shadow, 1);
                }},
        EnvCase{"substring_counts",
                {"TFS=NODOUBLE"},
                [](const Theme& t) {
                  EXPECT_EQ(t.DoubleFrame, 1);
                  EXPECT_EQ(t.Shadow, 0);
                }},
        EnvCase{"blank_style_is_default",
                {"TFS=   "},
                [](const Theme& t) {
                  EXPECT_EQ(t.DoubleFrame, 1);
                  EXPECT_EQ(t.Shadow, 1);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeText, UpperCaseTrimmedOrDefault) {
  DosRig rig;
  rig.Env("TFS= Double ");
  rig.Run([&](Kavelo& k) {
    EXPECT_EQ(ThemeText(k, "TFS", "x").str(), "DOUBLE");
    EXPECT_EQ(ThemeText(k, "NONE", "double shadow").str(), "DOUBLE SHADOW");
    // The default comes back as given, even beyond the range of a byte.
    EXPECT_EQ(ThemeColour(k, "NONE", 300), 300);
  });
}

}  // namespace
}  // namespace kavelo::testing

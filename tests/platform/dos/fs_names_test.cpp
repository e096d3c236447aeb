// The 8.3 rules and search templates.
#include <gtest/gtest.h>

#include <utility>

#include "platform/dos/names.h"

namespace pc::dosnames {
namespace {

// Checks the pure name functions with tables and no DOS machine. `to83` turns a host name into its
// upper-case DOS form or gives nothing, `toFcb` and `fromFcb` convert between the dotted form and
// eleven blank-padded characters, and `toTemplate` brings a search pattern to a form that
// `matchesTemplate` compares with such a field.
TEST(FsNames, HostNamesThatFit83) {
  struct Case {
    const char* host;
    const char* shown;  // nullptr: not shown
  };
  const Case cases[] = {
      {"readme.txt", "README.TXT"}, {"A", "A"},           {"12345678.123", "12345678.123"},
      {"123456789", nullptr},       {"a.1234", nullptr},  {"a.b.c", nullptr},
      {".hidden", nullptr},         {"name.", nullptr},   {"sp ace", nullptr},
      {"plus+.txt", nullptr},       {"br[k].x", nullptr}, {"caf\xC3\xA9", nullptr},
      {"$$~!.#_@", "$$~!.#_@"},
  };
  for (const auto& k : cases) {
    auto got = to83(k.host);
    if (k.shown)
      EXPECT_EQ(got.value_or("<none>"), k.shown) << k.host;
    else
      EXPECT_FALSE(got) << k.host;
  }
}

// `value_or("")` reads a refused name as empty, so this table cannot tell a refusal from an
// accepted empty name; the `nullptr` rows of the test above can.
TEST(FsNames, NamesAtTheEdgesOf83) {
  // "" where the name is not shown.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {".", ""},
      {"..", ""},
      {"a..b", ""},
      {"abcdefgh.", ""},
      {"abcdefghi", ""},
      {"a.b.", ""},
      {"x.abcd", ""},
      {"12345678.1234", ""},
      {"tab\t.x", ""},
      {"abcdefgh.ijk", "ABCDEFGH.IJK"},
      {"Mixed.Ca", "MIXED.CA"},
      {"a", "A"},
  };
  for (auto [host, shown] : cases) EXPECT_EQ(to83(host).value_or(""), shown) << host;
  // The directory form and back, with every field filled or blank.
  for (const char* name : {"ABCDEFGH.IJK", "ABCDEFGH", "A.B", "A", "AB.CD"}) EXPECT_EQ(fromFcb(toFcb(name)), name);
  // With no extension there must be no dot either: eleven blanks give "", not ".".
  std::array<char, 11> blank;
  blank.fill(' ');
  EXPECT_EQ(fromFcb(blank), "");
}

TEST(FsNames, TemplatesMatchAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      // clang-format off
      {"*.*", "ANY.TXT", true},      {"*.*", "NOEXT", true},     {"*", "NOEXT", true},
      {"*", "ANY.TXT", false},       {"*.", "NOEXT", true},      {"*.TXT", "A.TXT", true},
      {"*.txt", "A.TXT", true},      {"A?C.*", "ABC.D", true},   {"A?C.*", "AC.D", false},
      {"A*Z.*", "ABC.D", true},      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
      // clang-format on
      {"?????.???", "AB.C", true},
  };
  for (const auto& k : cases) {
    auto t = toTemplate(k.pattern);
    ASSERT_TRUE(t) << k.pattern;
    EXPECT_EQ(matchesTemplate(*t, toFcb(k.name)), k.matches) << k.pattern << " / " << k.name;
  }
  EXPECT_FALSE(toTemplate("A.B.C"));
  EXPECT_FALSE(toTemplate("A|B"));
  EXPECT_EQ(fromFcb(toFcb("A.TXT")), "A.TXT");
  EXPECT_EQ(fromFcb(toFcb("NOEXT")), "NOEXT");
}

}  // namespace
}  // namespace pc::dosnames

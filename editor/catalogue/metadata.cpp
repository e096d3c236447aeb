// The metadata reader: two passes over a metadata file (head fields first, then the flowing
// description), the size line, and the file list.
#include "editor/catalogue/metadata.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "editor/catalogue/group_index.h"
#include "editor/kavelo.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

namespace {

bool IsEmptyRef(const StrRef& r) { return StrRefView(r).empty(); }

// The number of a size or count field; an invalid number counts as 0.
int32_t Number(const ShortStr& s) { return StrToInt(s); }

// a - b in the 16-bit program's 32-bit integers, which wrap around where they overflow.
int32_t Minus(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// n with a comma between every three digits: GroupThousands(IntToStr(n)), made at once.
ShortStr Count(int32_t n) {
  char digits[12];
  const std::string_view d(digits, size_t(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
  char out[16];
  size_t k = 0;
  const size_t sign = d[0] == '-' ? 1 : 0, count = d.size() - sign;
  if (sign) out[k++] = '-';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out[k++] = ',';
    out[k++] = d[sign + i];
  }
  return ShortStr(std::string_view(out, k));
}

// A size with its unit: bytes, KBytes above 10239 bytes, MBytes above 5119 KBytes.
ShortStr SizeText(int32_t s) {
  ShortStr unit = " byte";
  if (s > 10239) {
    unit = " KByte";
    s /= 1024;
    if (s > 5119) {
      unit = " MByte";
      s /= 1024;
    }
  }
  return Count(s) + unit + PluralSuffix(s);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Whether the open description line holds text that does not end in a blank.
bool NeedsSeparator(Kavelo& k, CatalogueNode* pkg) {
  const CatalogueNode* ln = LastLine(k, pkg);
  if (!ln) return false;
  const std::string_view t = StrRefView(ln->Text);
  return !t.empty() && t.back() != ' ';
}

struct MetadataFields {
  ShortStr Title = "unknown";
  ShortStr Version = "unknown";
  ShortStr Author, Copying, TotalSize, TotalFiles, SourceSize, SourceFiles;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// Without leading and trailing blanks and tabs, as Trim.
std::string_view Trimmed(std::string_view s) {
  s = SkipBlanks(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether the upper-case form of a equals b, which is in upper case: the test of a line's
// Trim(UpperCase(line)) against a word, without making that form.
bool UpperEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != b[i]) return false;
  return true;
}

// What follows the colon at `colon` of the trimmed line, leading blanks skipped (trailing
// ones are kept); "-" stands for an empty value.
std::string_view FieldValue(const ShortStr& Line, std::string_view TrimmedLine, size_t colon) {
  const char* from = TrimmedLine.data() + colon + 1;
  const std::string_view value = SkipBlanks(std::string_view(from, size_t(Line.data() + Line.length() - from)));
  return value == "-" ? std::string_view() : value;
}

// GetField with the line already trimmed.
bool MatchKey(const ShortStr& Line, std::string_view TrimmedLine, std::string_view Key, ShortStr& Value) {
  const size_t n = Key.size();
  std::string_view u = TrimmedLine;
  if (u.size() < n + 1 || u[n] != ':') return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiUpper(u[i]) != AsciiUpper(Key[i])) return false;
  Value.assign(FieldValue(Line, TrimmedLine, n));
  return true;
}

// The keys of a metadata file that the reader knows, in upper case. A line is a key line
// when what its trimmed text has before the first colon is one of them, letter case ignored.
enum class Field : uint8_t {
  None,
  Title,
  Version,
  Author,
  Copying,
  TotalSize,
  TotalFiles,
  SourceSize,
  SourceFiles,
  Description,
  Ignored,  // recognised and ignored
};

struct FieldKey {
  std::string_view upper;
  Field field;
};

// By the length of their names, so that a line is only compared with the keys of its length.
constexpr FieldKey kFieldKeys[] = {
    {"TITLE", Field::Title},
    {"AUTHOR", Field::Author},
    {"VERSION", Field::Version},
    {"KEYWORDS", Field::Ignored},
    {"PLATFORMS", Field::Ignored},
    {"TOTAL-SIZE", Field::TotalSize},
    {"TOTAL-FILES", Field::TotalFiles},
    {"SOURCE-SIZE", Field::SourceSize},
    {"DESCRIPTION", Field::Description},
    {"SOURCE-FILES", Field::SourceFiles},
    {"ENTERED-DATE", Field::Ignored},
    {"PRIMARY-SITE", Field::Ignored},
    {"MAINTAINED-BY", Field::Ignored},
    {"COPYING-POLICY", Field::Copying},
    {"ALTERNATE-SITE", Field::Ignored},
};
constexpr size_t kLongestKey = kFieldKeys[std::size(kFieldKeys) - 1].upper.size();  // they are sorted

// For each length, the keys of kFieldKeys that have it: [from, to).
struct KeyRange {
  uint8_t from = 0, to = 0;
};
constexpr std::array<KeyRange, kLongestKey + 1> kKeysOfLength = [] {
  std::array<KeyRange, kLongestKey + 1> r{};
  for (uint8_t i = 0; i < std::size(kFieldKeys); ++i) {
    KeyRange& range = r[kFieldKeys[i].upper.size()];
    if (range.from == range.to) range.from = i;
    range.to = uint8_t(i + 1);
  }
  return r;
}();
static_assert(std::is_sorted(std::begin(kFieldKeys), std::end(kFieldKeys),
                             [](const FieldKey& a, const FieldKey& b) { return a.upper.size() < b.upper.size(); }));

// The keys' names as LineField compares them: zero bytes after the name up to 16.
using KeyBytes = std::array<char, 16>;
static_assert(kLongestKey <= std::tuple_size_v<KeyBytes>);
constexpr auto kKeyBytes = [] {
  std::array<KeyBytes, std::size(kFieldKeys)> r{};
  for (size_t i = 0; i < std::size(kFieldKeys); ++i)
    for (size_t j = 0; j < kFieldKeys[i].upper.size(); ++j) r[i][j] = kFieldKeys[i].upper[j];
  return r;
}();

// The key a trimmed line names before its first colon, at `colon`: the line's head is put
// in upper case once, and compared whole with the names of its length.
Field LineField(std::string_view TrimmedLine, size_t colon) {
  const KeyRange range = colon <= kLongestKey ? kKeysOfLength[colon] : KeyRange();
  if (range.from == range.to) return Field::None;
  KeyBytes head{};
  std::memcpy(head.data(), TrimmedLine.data(), colon);
  uint64_t h[2];
  std::memcpy(h, head.data(), sizeof h);
  h[0] = UpperCaseEight(h[0]);
  h[1] = UpperCaseEight(h[1]);
  for (uint8_t i = range.from; i < range.to; ++i) {
    uint64_t key[2];
    std::memcpy(key, kKeyBytes[i].data(), sizeof key);
    if (h[0] == key[0] && h[1] == key[1]) return kFieldKeys[i].field;
  }
  return Field::None;
}

// The line without its leading blanks, in place.
void TrimLineLeft(ShortStr& line) { line.assign(SkipBlanks(line.view())); }

ShortStr TrimmedText(std::string_view s) { return ShortStr(Trimmed(s)); }

}  // namespace

bool GetField(const ShortStr& Line, const ShortStr& Key, ShortStr& Value) {
  return MatchKey(Line, Trimmed(Line.view()), Trim(Key).view(), Value);
}

void CleanAuthor(ShortStr& S) {
  // No quotes and no run of blanks, in one pass: a blank that follows a blank kept is dropped.
  const std::string_view s = S.view();
  char out[ShortStr::kMax];
  size_t n = 0;
  constexpr auto npos = std::string_view::npos;
  if (s.find('\'') == npos && s.find('`') == npos && s.find('"') == npos && s.find("  ") == npos) {
    n = s.size();
    std::memcpy(out, s.data(), n);
  } else {
    for (char c : s) {
      if (c == '\'' || c == '`' || c == '"' || (c == ' ' && n > 0 && out[n - 1] == ' ')) continue;
      out[n++] = c;
    }
    S.assign(std::string_view(out, n));
  }
  UpperCaseInPlace(out, n);
  const std::string_view u(out, n);
  for (std::string_view form : {" -AT- ", " _AT_ ", "-AT-", "_AT_", " (#) ", "(#)"}) {
    const size_t at = u.find(form);
    if (at != std::string_view::npos) {
      const std::string_view t = S.view();
      ShortStr r(t.substr(0, at));
      r += '@';
      r += t.substr(at + form.size());
      S = r;
      return;
    }
  }
}

// A version that is set may be empty ("Version: -"); only a null one is unknown.
bool VersionsDiffer(const CatalogueNode* P) {
  if (P->InstalledVersion.null() || P->MediaVersion.null()) return false;
  return UpperCase(StrRefText(P->InstalledVersion)) != UpperCase(StrRefText(P->MediaVersion));
}

bool MediaVersionNewer(const CatalogueNode* P) {
  return UpperCase(StrRefText(P->InstalledVersion)) < UpperCase(StrRefText(P->MediaVersion));
}

ShortStr SizeLine(Kavelo& k, const ShortStr& TotalSize, const ShortStr& TotalFiles, const ShortStr& SourceSize,
                  const ShortStr& SourceFiles, bool Locked) {
  if (TotalSize.empty()) return ShortStr();
  ShortStr text;
  const bool filePart = !TotalFiles.empty();
  if (filePart) {
    int32_t n = Minus(Number(TotalFiles), Number(SourceFiles));
    text = Count(n) + " file" + PluralSuffix(n) + " (";
  }
  text += SizeText(Minus(Number(Trim(TotalSize)), Number(Trim(SourceSize))));
  if (filePart) text += ShortStr(")");
  if (!SourceFiles.empty() && (k.opt.RunMode != RunMode::Installer || UpperCase(GetEnv(k.svc, "OSRC")) != "N")) {
    int32_t m = Number(SourceFiles);
    text +=
        ShortStr("; ") + Count(m) + " source file" + PluralSuffix(m) + " (" + SizeText(Number(Trim(SourceSize))) + ")";
  }
  if (Locked) {
    if (!text.empty()) text += ShortStr(", ");
    text += ShortStr("LOCKED");
  }
  return text;
}

void ReadMetadata(Kavelo& k, const ShortStr& Path) {
  if (!FileExists(k.svc, Path)) return;
  DosFile f;
  const bool opened = OpenFile(k.svc, f, Path);
  if (opened && IsCharacterDevice(k.svc, f)) {  // counts as missing, see OpenCatalogueFile
    CloseFile(k.svc, f);
    return;
  }
  CatalogueNode* pkg = k.cat.CurrentPackage;
  FreeChildren(k, pkg);
  const bool mediaFile = UpperCase(FileExtension(Path)) == "TXT";
  MetadataFields m;
  bool inDescription = false;
  for (int pass = 0; pass < 2; ++pass) {
    bool inBlock = false, append = false;
    if (opened) Seek(k.svc, f, 0);
    ShortStr line;
    int16_t r;
    while (opened && (r = ReadFileLine(k, f, line)) != -1) {
      const std::string_view trimmed = Trimmed(line.view());
      if (UpperEquals(trimmed, "END")) break;
      const bool begin = UpperEquals(trimmed, "BEGIN3");
      const size_t colon = trimmed.find(':');
      const Field field = colon == std::string_view::npos ? Field::None : LineField(trimmed, colon);
      // Both passes read the same lines: the head fields are taken in the first, the
      // description in the second, and the version, whose text the heap holds, in both.
      const bool head = pass == 0;
      const bool matched = field != Field::None && field != Field::Description;  // a key of the head
      const bool valueUsed =
          field == Field::Version || (head ? matched && field != Field::Ignored : field == Field::Description);
      const std::string_view value = valueUsed ? FieldValue(line, trimmed, colon) : std::string_view();
      if (field == Field::Version) {
        m.Version.assign(value);
        SetNodeText(k, mediaFile ? pkg->MediaVersion : pkg->InstalledVersion, TrimmedText(value));
      } else if (head) {
        switch (field) {
          case Field::Title: m.Title.assign(value); break;
          case Field::Author:
            m.Author.assign(value);
            CleanAuthor(m.Author);
            break;
          case Field::Copying: m.Copying.assign(value); break;
          case Field::TotalSize: m.TotalSize.assign(value); break;
          case Field::TotalFiles: m.TotalFiles.assign(value); break;
          case Field::SourceSize: m.SourceSize.assign(value); break;
          case Field::SourceFiles: m.SourceFiles.assign(value); break;
          default: break;
        }
      }
      if (begin) inBlock = true;
      if (matched) {
        append = false;
        inDescription = false;
      } else if (!begin && inBlock && !line.empty() && pass == 1) {
        if (field == Field::Description) {
          if (IsEmptyRef(pkg->Text))
            SetNodeText(k, pkg->Text, ShortStr(value.substr(0, size_t(std::max<int>(SummaryWidth(k), 0)))));
          line.assign(value);
          append = true;
          inDescription = true;
        } else if (line.at(1) == ' ' && line.at(2) == ' ') {
          // A continuation joins the open line with one blank, so that words do not run together.
          TrimLineLeft(line);
          if (NeedsSeparator(k, pkg)) line.insert(" ", 1);
        } else if (inDescription) {
          AppendText(k, pkg, "", true);
        }
      }
      if (append) AppendText(k, pkg, line, !inDescription);
      while (r == 0) {
        r = ReadFileLine(k, f, line);
        if (r == -1) break;
        if (append) AppendText(k, pkg, line, !inDescription);
      }
      if (r == -1) break;
    }
    if (inDescription) AppendText(k, pkg, "", true);
    if (pass == 0) {
      ShortStr title;
      if (k.opt.RunMode != RunMode::Installer && VersionsDiffer(pkg))
        title =
            m.Title + " (" + StrRefText(pkg->MediaVersion) + ", " + StrRefText(pkg->InstalledVersion) + " installed)";
      else
        title = m.Title + " (" + m.Version + ")";
      AppendText(k, pkg, title, true);
      if (!m.Author.empty()) AppendText(k, pkg, m.Author, true);
      if (!m.Copying.empty()) AppendText(k, pkg, m.Copying, true);
      AppendText(k, pkg, "", true);
    }
  }
  if (IsEmptyRef(pkg->Text)) SetNodeText(k, pkg->Text, m.Title.left(SummaryWidth(k)));
  if (!m.TotalSize.empty()) {
    AppendText(k, pkg, "", true);
    AppendText(k, pkg, "", true);
    AppendText(k, pkg, SizeLine(k, m.TotalSize, m.TotalFiles, m.SourceSize, m.SourceFiles, pkg->Locked), true);
  }
  if (opened) CloseFile(k.svc, f);
}

void AppendFileList(Kavelo& k, const ShortStr& Path) {
  if (!FileExists(k.svc, Path)) return;
  DosFile f;
  const bool opened = OpenFile(k.svc, f, Path);
  if (opened && IsCharacterDevice(k.svc, f)) {  // counts as missing, see OpenCatalogueFile
    CloseFile(k.svc, f);
    return;
  }
  CatalogueNode* pkg = k.cat.CurrentPackage;
  const int ruleWidth =
      std::clamp(ScreenMaxX(k) - 2 * k.theme.MarginX - 5, 0, 254);  // no wrap-around on narrow screens
  AppendText(k, pkg, " " + CharString('\xC4', uint8_t(ruleWidth)), true);
  if (!opened) return;
  bool outside = true;
  bool lineOpen = false;  // the previous piece was the first part of a longer line
  ShortStr line;
  int16_t r;
  while ((r = ReadFileLine(k, f, line)) != -1) {
    const std::string_view trimmed = Trimmed(line.view());
    if (UpperEquals(trimmed, "END")) {
      outside = true;
    } else if (UpperEquals(trimmed, "BEGIN3")) {
      outside = false;
    } else if (outside && !line.empty()) {
      AppendText(k, pkg, LowerCase(line), r != 0);
    } else if (lineOpen && r != 0) {
      // A line of exactly 246 bytes ends in an empty piece; close it all the same.
      AppendText(k, pkg, "", true);
    }
    lineOpen = outside && r == 0;
  }
  CloseFile(k.svc, f);
}

void LoadPackageDetails(Kavelo& k, bool WithFiles) {
  CatalogueNode* pkg = k.cat.CurrentPackage;
  CatalogueNode* group = k.cat.CurrentGroup;
  if (!pkg || !group) return;
  const ShortStr d = AddBackslash(GetEnv(k.svc, "DOSDIR"));
  const ShortStr lsm = d + AddBackslash("APPINFO") + pkg->Name + ".LSM";
  if (group->Name.empty()) {
    ReadMetadata(k, lsm);
    if (WithFiles && pkg->Children && k.opt.ShowFiles)
      AppendFileList(k, d + AddBackslash("PACKAGES") + pkg->Name + ".LST");
    return;
  }
  if (pkg->InstalledVersion.null() && k.opt.RunMode != RunMode::Installer) ReadMetadata(k, lsm);
  const ShortStr txt = AddBackslash(k.cat.PackageInfoDir) + pkg->Name + ".TXT";
  ReadMetadata(k, txt);
  if (WithFiles && pkg->Children && k.opt.ShowFiles) AppendFileList(k, txt);
}

void LoadFullDetails(Kavelo& k) {
  CatalogueNode* pkg = k.cat.CurrentPackage;
  if (!pkg) return;
  LoadPackageDetails(k, true);
  if (!pkg->Children && k.cat.CurrentGroup) {
    k.cat.CurrentGroup->NeedsLoad = true;
    ReleaseDescriptions(k, 20);
    ReadGroupIndex(k, k.cat.CurrentGroup);
  }
  pkg->NeedsLoad = false;
  NoteDescribed(k, pkg);
}

}  // namespace kavelo

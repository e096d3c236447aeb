// CLS, VER, DATE, TIME, ECHO, PAUSE, REM and EXIT.
#include <cctype>
#include <cstdio>

#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

// The numbers of a date or time as typed: digits separated by any of `separators`. Nothing
// when anything else stands there.
std::optional<std::vector<int>> numbers(std::string_view text, std::string_view separators) {
  // A number takes at most four digits; a fifth fails the separator check. Doubled and trailing
  // separators are refused, while an empty text gives an empty list, which callers must check.
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    int v = 0;
    while (i < text.size() && std::isdigit((unsigned char)text[i]) && i - start < 4) v = v * 10 + (text[i++] - '0');
    if (i == start) return std::nullopt;
    out.push_back(v);
    if (i == text.size()) break;
    if (separators.find(text[i]) == std::string_view::npos) return std::nullopt;
    if (++i == text.size()) return std::nullopt;
  }
  return out;
}

// "12-31-99", "12/31/1999", "12.31.99".
std::optional<dosrt::Date> parseDate(std::string_view text) {
  auto n = numbers(text, "-/.");
  if (!n || n->size() != 3) return std::nullopt;
  int year = (*n)[2];
  // Two-digit years fall between 1980 and 2079: 99 becomes 1999, 05 becomes 2005.
  if (year < 100) year += year >= 80 ? 1900 : 2000;
  // Typed as month, day, year. The ranges are not checked here; the setter's refusal makes
  // askNewValue ask again.
  return dosrt::Date{year, (*n)[0], (*n)[1]};
}

// "13:45", "1:45:30.5p", "6a": hours, minutes, seconds and hundredths, the last ones
// optional, a or p for the half of the day.
std::optional<dosrt::Time> parseTime(std::string_view text) {
  int half = 0;  // 1: a.m., 2: p.m.
  if (!text.empty()) {
    char last = char(std::tolower((unsigned char)text.back()));
    if (last == 'a' || last == 'p') {
      half = last == 'a' ? 1 : 2;
      text.remove_suffix(1);
      while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    }
  }
  auto n = numbers(text, ":.");
  if (!n || n->empty() || n->size() > 4) return std::nullopt;
  dosrt::Time t;
  t.hour = (*n)[0];
  if (n->size() > 1) t.minute = (*n)[1];
  if (n->size() > 2) t.second = (*n)[2];
  if (n->size() > 3) t.hundredths = (*n)[3];
  if (half) {
    // With a or p the hour must be from 1 to 12, so "13p" is refused; without them the range is
    // left to the setter.
    if (t.hour < 1 || t.hour > 12) return std::nullopt;
    // The remainder turns 12 into 0 first: 12a is 0, 12p is 12 and 1p is 13.
    t.hour = t.hour % 12 + (half == 2 ? 12 : 0);
  }
  return t;
}

// Asks for a new value until one is given that DOS takes, or none (Enter alone).
template <class Parse, class Set>
void askNewValue(Shell& sh, std::string_view prompt, std::string_view invalid, std::string given, Parse parse,
                 Set set) {
  // A value from the command line is tried once without asking; if it is refused, the loop goes on
  // to the prompt.
  bool ask = given.empty();
  for (;;) {
    if (ask) {
      sh.dos.print(prompt);
      given = askLine(sh);
      if (given.empty()) return;
    }
    auto value = parse(given);
    if (value && set(*value)) return;
    say(sh, invalid);
    ask = true;
  }
}

}  // namespace

void commandCls(Shell& sh, std::string_view) {
  // Handle 1 is standard output, which may be redirected to a file or another device; the BIOS
  // calls below would then clear a screen the output does not go to.
  auto info = sh.dos.deviceInfo(1);
  constexpr uint16_t kConsoleOutput = 0x0002;
  if (!info || !(*info & dosinfo::kDevice) || !(*info & kConsoleOutput)) {
    sh.dos.print("\x1B[2J");  // not the screen: the ANSI sequence a console driver would take
    return;
  }
  Machine& m = sh.dos.machine();
  Regs mode;
  // Function 0Fh returns the number of columns in AH and the active page in BH.
  mode.ah = 0x0F;
  m.intr(0x10, mode);
  uint8_t columns = mode.ah, page = mode.bh;
  // The BIOS keeps the number of the last row here, so 24 means 25 rows. A byte of 0, or FFh
  // wrapping round to 0, falls back to 25.
  uint8_t rows = uint8_t(m.mem().rb(FarPtr(0x40, 0x84)) + 1);
  if (rows < 2) rows = 25;
  Regs at;
  // Reads the attribute at the cursor, so that the cleared screen keeps its current colours.
  at.ah = 0x08;
  at.bh = page;
  m.intr(0x10, at);
  Regs scroll;
  // Scroll up with a line count of 0 blanks the whole window, from 0,0 to the last row and column.
  scroll.ax = 0x0600;
  scroll.bh = at.ah;
  scroll.cx = 0;
  scroll.dh = uint8_t(rows - 1);
  scroll.dl = uint8_t(columns - 1);
  m.intr(0x10, scroll);
  Regs home;
  // Scrolling leaves the cursor where it was, so it is sent home separately.
  home.ah = 0x02;
  home.bh = page;
  home.dx = 0;
  m.intr(0x10, home);
}

std::string dateText(const dosrt::Date& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %02d-%02d-%04d", msg::kWeekdays[d.weekday % 7], d.month, d.day, d.year);
  return text;
}

std::string versionText(Shell& sh) {
  uint16_t v = sh.dos.version();
  char text[16];
  // The major version is in the low byte and the minor in the high one: 1606h prints as 6.22.
  std::snprintf(text, sizeof text, "%u.%02u", unsigned(v & 0xFF), unsigned(v >> 8));
  return std::string(msg::kVersion) + text;
}

void commandVer(Shell& sh, std::string_view) { sh.dos.print("\r\n" + versionText(sh) + "\r\n"); }

void commandDate(Shell& sh, std::string_view tail) {
  std::string given = trim(tail);
  if (given.empty()) say(sh, std::string(msg::kCurrentDate) + dateText(sh.dos.date()));
  askNewValue(sh, msg::kEnterDate, msg::kInvalidDate, given, parseDate,
              [&sh](const dosrt::Date& d) { return sh.dos.setDate(d).ok(); });
}

void commandTime(Shell& sh, std::string_view tail) {
  std::string given = trim(tail);
  if (given.empty()) {
    dosrt::Time t = sh.dos.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1; the letter tells the halves of the day
    // apart.
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02d%c", hour, t.minute, t.second, t.hundredths,
                  t.hour < 12 ? 'a' : 'p');
    say(sh, std::string(msg::kCurrentTime) + text);
  }
  askNewValue(sh, msg::kEnterTime, msg::kInvalidTime, given, parseTime,
              [&sh](const dosrt::Time& t) { return sh.dos.setTime(t).ok(); });
}

void commandEcho(Shell& sh, std::string_view tail) {
  // This comes before the ON and OFF test, so "ECHO.OFF" prints OFF and "ECHO." alone prints an
  // empty line.
  if (!tail.empty() && tail[0] == '.') return say(sh, tail.substr(1));
  // Only one blank is dropped; further ones are part of the text and are printed.
  if (!tail.empty() && isBlank(tail[0])) tail.remove_prefix(1);
  std::string word = upperCase(trim(tail));
  if (word.empty()) return say(sh, sh.echo ? msg::kEchoOn : msg::kEchoOff);
  if (word == "OFF" || word == "ON") {
    sh.echo = word == "ON";
    return;
  }
  say(sh, tail);
}

void commandPause(Shell& sh, std::string_view) {
  sh.dos.print(msg::kPause);
  // Left unread, that byte would be taken as the next key.
  if (sh.dos.readKey() == 0) sh.dos.readKey();  // an extended key's second byte
  sh.dos.print("\r\n");
}

void commandRem(Shell&, std::string_view) {}

// Only sets a flag, which the prompt's loop tests before it asks for another line.
void commandExit(Shell& sh, std::string_view) { sh.exitRequested = true; }

}  // namespace pc::shell

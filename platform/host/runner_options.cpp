#include "platform/host/runner_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "platform/bios/bios.h"
#include "platform/host/cp437.h"
#include "platform/host/keynotation.h"

namespace pc {

namespace {

std::optional<int> parseNumber(std::string_view s, int max) {
  int v = 0;
  if (s.empty() || s.size() > 6) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > max) return std::nullopt;
  return v;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper((unsigned char)c));
  return u;
}

bool validDosPathChars(std::string_view p) {
  for (char c : p)
    if ((unsigned char)c < 0x20) return false;
  return true;
}

// "X:\..." with a drive letter; the rest is DOS's to judge.
bool isDrivePath(std::string_view p) {
  return p.size() >= 3 && std::isalpha((unsigned char)p[0]) && p[1] == ':' && p[2] == '\\' &&
         p.size() <= 67 && validDosPathChars(p);
}

void setVariable(std::vector<std::string>& env, std::string_view assignment) {
  size_t eq = assignment.find('=');
  std::string name = upper(assignment.substr(0, eq));
  std::erase_if(env, [&](const std::string& e) { return upper(e.substr(0, e.find('='))) == name; });
  if (eq + 1 < assignment.size()) env.push_back(name + "=" + std::string(assignment.substr(eq + 1)));
}

}  // namespace

std::optional<uint16_t> parseDosVersion(std::string_view text) {
  if (upper(text) == "FFFF") return uint16_t(0xFFFF);
  size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 2) return std::nullopt;
  auto major = parseNumber(text.substr(0, dot), 99);
  auto minor = parseNumber(text.substr(dot + 1), 99);
  if (!major || !minor || *major == 0) return std::nullopt;
  return uint16_t(*major | (*minor << 8));
}

ParsedOptions parseRunnerOptions(const std::vector<std::string_view>& args) {
  ParsedOptions r;
  RunnerOptions& o = r.options;
  size_t i = 0;
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("--")) break;
    std::string_view name = arg, value;
    bool hasValue = false;
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (name == "--help" || name == "--mono") {
      if (hasValue) return fail("option " + std::string(name) + " takes no value");
      (name == "--help" ? o.help : o.mono) = true;
      continue;
    }
    static constexpr std::string_view kWithValue[] = {"--drive", "--cd", "--env", "--as", "--dos-version",
                                                     "--screen", "--then", "--keys", "--dump", "--dump-attrs",
                                                     "--shot"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue))
      return fail("unknown option " + std::string(name));
    if (!takeValue()) return fail("option " + std::string(name) + " needs a value");
    if (name == "--drive") {
      size_t eq = value.find('=');
      char letter = eq == 1 ? char(std::toupper((unsigned char)value[0])) : 0;
      if (letter < 'A' || letter > 'Y' || eq + 1 >= value.size())
        return fail("--drive wants X=DIR with a drive letter from A to Y, not \"" + std::string(value) + "\"");
      std::filesystem::path dir(value.substr(eq + 1));
      std::error_code ec;
      if (!std::filesystem::is_directory(dir, ec)) return fail("--drive " + std::string(value) + ": not a directory");
      o.drives[letter] = std::filesystem::absolute(dir, ec);
    } else if (name == "--cd") {
      if (!isDrivePath(value)) return fail("--cd wants a DOS path such as C:\\DIR, not \"" + std::string(value) + "\"");
      o.startDirectory = upper(value);
    } else if (name == "--env") {
      size_t eq = value.find('=');
      if (eq == 0 || eq == std::string_view::npos || !validDosPathChars(value))
        return fail("--env wants NAME=VALUE, not \"" + std::string(value) + "\"");
      setVariable(o.environment, utf8ToCp437(value));
    } else if (name == "--as") {
      if (!isDrivePath(value)) return fail("--as wants a DOS path such as C:\\BIN\\NAME.EXE, not \"" + std::string(value) + "\"");
      o.asPath = upper(value);
    } else if (name == "--dos-version") {
      auto v = parseDosVersion(value);
      if (!v) return fail("--dos-version wants X.YY (such as 6.22) or FFFF, not \"" + std::string(value) + "\"");
      o.dosVersion = *v;
    } else if (name == "--screen") {
      size_t x = value.find_first_of("xX");
      auto cols = x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(0, x), 999);
      auto rows = x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(x + 1), 999);
      if (!cols || !rows) return fail("--screen wants COLSxROWS, such as 80x50, not \"" + std::string(value) + "\"");
      o.columns = *cols;
      o.rows = *rows;
    } else if (name == "--then") {
      if (utf8ToCp437(value).size() > 123 || !validDosPathChars(value))
        return fail("--then wants a DOS command line of at most 123 characters");
      o.then.push_back(utf8ToCp437(value));
    } else if (name == "--keys") {
      KeyParse keys = parseKeyNotation(value);
      if (!keys.error.empty()) return fail(keys.error);
      if (!o.keys) o.keys.emplace();
      o.keys->insert(o.keys->end(), keys.keys.begin(), keys.keys.end());
    } else if (name == "--dump") {
      o.dumpFile = value;
    } else if (name == "--dump-attrs") {
      o.dumpAttrsFile = value;
    } else if (name == "--shot") {
      std::string ext = upper(std::filesystem::path(value).extension().string());
      if (ext != ".SVG" && ext != ".PNG") return fail("--shot wants FILE.svg or FILE.png, not \"" + std::string(value) + "\"");
      o.shotFile = value;
    }
  }
  if (!validScreenSize(o.columns, o.rows, o.mono))
    return fail("the BIOS has no " + std::string(o.mono ? "monochrome " : "") + std::to_string(o.columns) + "x" +
                std::to_string(o.rows) + " screen (sizes: 40x25, 80x25, 80x43, 80x50, 132x25, 132x43, 132x50)");
  for (; i < args.size(); ++i) {
    if (!o.commandTail.empty()) o.commandTail += ' ';
    o.commandTail += utf8ToCp437(args[i]);
  }
  if (o.commandTail.size() > 126) return fail("the DOS command line is longer than 126 characters");
  if (!validDosPathChars(o.commandTail)) return fail("the DOS command line holds control characters");
  return r;
}

std::string runnerHelp(std::string_view executable, std::string_view selfName) {
  std::string exe(executable);
  std::string text =
      "Usage: " + exe + " [HOST OPTIONS] [DOS COMMAND LINE]\n"
      "Runs " + std::string(selfName) + " on a simulated PC with DOS. The host options come first; the\n"
      "first argument that does not start with -- begins the DOS command line, whose words are\n"
      "passed to the program as its command tail, joined by blanks.\n"
      "\n"
      "Host options:\n"
      "  --drive X=DIR        map DOS drive X: (A to Y) to the host directory DIR; repeatable.\n"
      "                       C: is the current directory unless mapped. Z: holds the\n"
      "                       built-in programs (COMMAND.COM and this program).\n"
      "  --cd X:\\PATH         start drive and directory (default C:\\)\n"
      "  --env NAME=VALUE     set an environment variable; repeatable; NAME= removes one.\n"
      "                       Default: COMSPEC=Z:\\COMMAND.COM and PATH=Z:\\\n"
      "  --as X:\\PATH\\NAME.EXE the DOS path the program runs under (default Z:\\" + std::string(selfName) + ")\n"
      "  --dos-version X.YY   the DOS version reported (default 6.22; FFFF for the FFFFh answer)\n"
      "  --screen COLSxROWS   screen size: 40x25, 80x25, 80x43, 80x50, 132x25, 132x43, 132x50\n"
      "  --mono               monochrome adapter (mode 7, 80 columns)\n"
      "  --then 'LINE'        after the program, run LINE as COMMAND.COM /C would; repeatable\n"
      "  --keys 'KEYS'        type these keys (notation below) instead of reading a keyboard;\n"
      "                       the run is then scripted, as when not on a terminal\n"
      "  --dump FILE          write the final text screen to FILE as UTF-8, one line per row,\n"
      "                       trailing blanks removed\n"
      "  --dump-attrs FILE    write the final screen's attributes to FILE: one line per row,\n"
      "                       two hexadecimal digits (the attribute byte) per cell\n"
      "  --shot FILE.svg|FILE.png  write the final screen as a picture: VGA colours and code\n"
      "                       page 437 glyphs, 9x16 pixels a cell\n"
      "  --help               this text\n"
      "  --                   ends the host options; the DOS command line follows\n"
      "\n" +
      std::string(kKeyNotationHelp) +
      "\n"
      "On a terminal (standard input and output both terminals, no --keys) the PC's screen is\n"
      "drawn in the terminal, which must be at least as large as the DOS screen and understand\n"
      "ANSI/xterm sequences with 16 colours and UTF-8; keys typed there reach the PC. Ctrl-C is\n"
      "the PC's key; Ctrl-\\ ends the host at once.\n"
      "Otherwise time is simulated, DOS console output goes to standard output as UTF-8,\n"
      "standard input (without --keys) is typed on the keyboard, and what programs drew\n"
      "straight into video memory is printed at the end.\n"
      "\n"
      "Exit status: the exit code of the last program run; 2 for a bad host command line;\n"
      "3 when the keys or the input ran out while a program waited for a key; 4 for a fault\n"
      "of the simulated machine; 5 when the program could not be started; 6 when a --dump,\n"
      "--dump-attrs or --shot file could not be written.\n";
  return text;
}

}  // namespace pc

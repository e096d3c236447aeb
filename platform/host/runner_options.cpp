/*
 * Reads the host options at the front of a command line into a RunnerOptions and joins the words
 * after them into the DOS command tail. The small parsers only accept or refuse a text;
 * parseRunnerOptions words the message, and the first error ends the parse. Checks that need
 * several options together wait until the option loop is over, so options may come in any order.
 * findStatusFile walks the same words on its own, so that a failed parse can still be reported to
 * a status file. Both walks use the same option tables and must agree on which options take the
 * next word.
 */
#include "platform/host/runner_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>
#include <system_error>

#include "platform/bios/bios.h"
#include "platform/host/cp437.h"
#include "platform/host/keynotation.h"
#include "platform/midi/live_audio.h"
#include "platform/midi/wav_render.h"

namespace pc {

namespace {

// Accepts the text only when the whole of it is a decimal number from 0 to max: "50" gives 50,
// while "50x", "+5" and "" give nothing. The limit of six characters keeps the value at 999999 or
// less, so it fits an int.
std::optional<int> parseNumber(std::string_view s, int max) {
  int v = 0;
  if (s.empty() || s.size() > 6) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > max) return std::nullopt;
  return v;
}

// The cast keeps bytes from 80h up from reaching toupper as negative numbers, for which its
// behaviour is undefined.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper((unsigned char)c));
  return u;
}

// Refuses only control characters, those below 20h. The cast lets bytes from 80h up pass, so UTF-8
// and code page 437 text both get through. It also checks variables, --then and --before lines and
// the command tail, not just paths.
bool validDosPathChars(std::string_view p) {
  for (char c : p)
    if ((unsigned char)c < 0x20) return false;
  return true;
}

// "X:\..." with a drive letter; the rest is DOS's to judge.
bool isDrivePath(std::string_view p) {
  // The size test comes first because the indexing after it needs three characters. The upper
  // limit of 67 is the drive, colon and backslash plus 64 more bytes.
  return p.size() >= 3 && std::isalpha((unsigned char)p[0]) && p[1] == ':' && p[2] == '\\' && p.size() <= 67 &&
         validDosPathChars(p);
}

// Names are compared without regard to case, and the old entry goes before the new one is added,
// so a name stands at most once and the last setting wins. After "PATH=A", "path=B" leaves the
// single entry "PATH=B", and "Path=" leaves none. The assignment must hold a '=', which the --env
// branch checks before the call.
void setVariable(std::vector<std::string>& env, std::string_view assignment) {
  size_t eq = assignment.find('=');
  std::string name = upper(assignment.substr(0, eq));
  std::erase_if(env, [&](const std::string& e) { return upper(e.substr(0, e.find('='))) == name; });
  // Only the name is made upper case; the value keeps its case.
  if (eq + 1 < assignment.size()) env.push_back(name + "=" + std::string(assignment.substr(eq + 1)));
}

// "X.YY": a major version of 1 to 99 and two digits of minor version.
std::optional<std::pair<uint8_t, uint8_t>> parseVersion(std::string_view text) {
  size_t dot = text.find('.');
  // Exactly two characters must follow the dot: "8.03" gives 8 and 3, but "8.3" is refused rather
  // than read as either 8.03 or 8.30.
  if (dot == std::string_view::npos || text.size() - dot - 1 != 2) return std::nullopt;
  auto major = parseNumber(text.substr(0, dot), 99);
  auto minor = parseNumber(text.substr(dot + 1), 99);
  if (!major || !minor || *major == 0) return std::nullopt;
  return std::pair{uint8_t(*major), uint8_t(*minor)};
}

// A port in hexadecimal, 100h to 3F0h on a 16-byte boundary, as ISA cards are set.
std::optional<uint16_t> parsePort(std::string_view text) {
  // With at most three hexadecimal digits the value cannot overflow the unsigned.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // from_chars takes no "0x" prefix, so the port is written as bare digits: "220" is 220h, while
  // "225" fails the 16-byte boundary and "0A0" lies below 100h.
  if (ec != std::errc() || p != text.data() + text.size() || v < 0x100 || v > 0x3F0 || v % 0x10) return std::nullopt;
  return uint16_t(v);
}

// A flag added here also needs its own case in parseRunnerOptions, where a flag that is neither
// --help nor --mono sets rawConsole.
constexpr std::string_view kFlags[] = {"--help", "--mono", "--raw-console"};
// Each name here needs a branch in the chain of parseRunnerOptions. A name without one would have
// its value taken and dropped with no error. findStatusFile uses the same table to know which
// words are values to be skipped.
constexpr std::string_view kWithValue[] = {
    "--drive",    "--cd",    "--env",      "--as",          "--dos-version", "--screen",   "--then",
    "--before",   "--keys",  "--dump",     "--dump-attrs",  "--shot",        "--memmgr",   "--sb",
    "--mpu-hw",   "--com",   "--midi-out", "--midi-raw",    "--midi-log",    "--midi-wav", "--soundfont",
    "--watchdog", "--trace", "--shot-at",  "--status-file", "--cpu-speed",   "--midi-port"};
// Options whose value is optional: the next word is theirs only when it is one they take.
constexpr std::string_view kOptionalValue[] = {"--audio"};

// The match is exact, case included. A word that is not a driver's name is left for the caller to
// treat as something else.
bool isAudioDriver(std::string_view word) {
  const auto& drivers = liveAudioDrivers();
  return std::find(drivers.begin(), drivers.end(), word) != drivers.end();
}

bool isOneOf(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// An empty result means the text was refused; "none" is a valid answer and comes back as a config.
std::optional<MemoryManagerConfig> parseMemoryManager(std::string_view text) {
  // Without a colon find gives npos, and substr then takes the whole text as the kind.
  std::string kind = upper(text.substr(0, text.find(':')));
  MemoryManagerConfig c;
  // "none" takes no version: "none:1.00" matches no kind below and is refused.
  if (kind == "NONE" && text.find(':') == std::string_view::npos) return c;
  if (kind == "QEMM")
    c.kind = MemoryManagerKind::Qemm;
  else if (kind == "EMM386")
    c.kind = MemoryManagerKind::Emm386;
  else if (kind == "EMM386-NOEMS")
    c.kind = MemoryManagerKind::Emm386, c.noEms = true;
  else
    return std::nullopt;
  // A colon must be followed by a full version, so "qemm:" is refused instead of falling back to
  // the default.
  if (size_t colon = text.find(':'); colon != std::string_view::npos) {
    auto v = parseVersion(text.substr(colon + 1));
    if (!v) return std::nullopt;
    c.major = v->first;
    c.minor = v->second;
  }
  // Reached with or without a version in the text. A typed version never has major 0 here, since
  // parseVersion refuses it.
  return withDefaultVersion(c);
}

// Returns false for a text it refuses and then leaves out as it was, because the config is built
// in a local and stored only at the end. "none" succeeds and empties out. "220,5,4.05" gives port
// 220h, IRQ 5 and DSP version 4 and 5; "220,5" keeps the version that SoundBlasterConfig starts
// with.
bool parseSoundBlaster(std::string_view text, std::optional<SoundBlasterConfig>& out) {
  if (upper(text) == "NONE") {
    out.reset();
    return true;
  }
  SoundBlasterConfig c;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  auto port = parsePort(text.substr(0, comma));
  std::string_view rest = text.substr(comma + 1);
  size_t comma2 = rest.find(',');
  // With no second comma comma2 is npos and the whole rest is the IRQ. Its range is 2 to 15:
  // parseNumber sets the upper end and the test below the lower.
  auto irq = parseNumber(rest.substr(0, comma2), 15);
  if (!port || !irq || *irq < 2) return false;
  c.port = *port;
  c.irq = uint8_t(*irq);
  // Once there is a second comma a version must follow, so "220,5," is refused. The major version
  // is held to one digit.
  if (comma2 != std::string_view::npos) {
    auto v = parseVersion(rest.substr(comma2 + 1));
    if (!v || v->first > 9) return false;
    c.dspMajor = v->first;
    c.dspMinor = v->second;
  }
  out = c;
  return true;
}

// Follows the same rules as parseSoundBlaster: "none" empties out and succeeds, and a refused text
// leaves out untouched.
bool parseMpuPort(std::string_view text, std::optional<uint16_t>& out) {
  if (upper(text) == "NONE") {
    out.reset();
    return true;
  }
  auto port = parsePort(text);
  if (!port) return false;
  out = *port;
  return true;
}

// The result is indexed from 0, so "1,3" sets elements 0 and 2. Order does not matter, and a
// repeated number sets the same element again. "none" gives four false values, which differs from
// the empty result for a bad list.
std::optional<std::array<bool, 4>> parseComPorts(std::string_view text) {
  std::array<bool, 4> com{};
  if (upper(text) == "NONE") return com;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Digits stand at even positions and commas at odd ones, so "12" fails at its second character
    // and "5" at its first.
    if (i % 2 == 1 ? c != ',' : (c < '1' || c > '4')) return std::nullopt;
    if (i % 2 == 0) com[size_t(c - '1')] = true;
  }
  // A well-formed list has an odd length. An even one that passed the loop ends in a comma, as
  // "1," does; the empty text never entered the loop and is refused here too.
  if (text.empty() || text.size() % 2 == 0) return std::nullopt;
  return com;
}

// The major version goes in the low byte and the minor in the high byte, the order in which INT
// 21h function 30h returns them in AL and AH. "6.22" becomes 1606h, as 22 is 16h.
std::optional<uint16_t> parseDosVersion(std::string_view text) {
  if (upper(text) == "FFFF") return uint16_t(0xFFFF);
  size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 2) return std::nullopt;
  auto major = parseNumber(text.substr(0, dot), 99);
  auto minor = parseNumber(text.substr(dot + 1), 99);
  if (!major || !minor || *major == 0) return std::nullopt;
  return uint16_t(*major | (*minor << 8));
}

// Works in three stages: the host options, then the checks across options, then the DOS command
// line from the word where the first stage stopped. When an option is repeated the later value
// replaces the earlier, except that --then, --before and --keys add to what is there, and --drive
// and --env replace only the same letter or name.
Result<RunnerOptions, std::string> parseRunnerOptions(const std::vector<std::string_view>& args,
                                                      const std::vector<HostOption>& own) {
  RunnerOptions o;
  size_t i = 0;
  bool explicitEnd = false;  // "--" ended the host options: what follows is meant for DOS
  auto fail = [](std::string message) -> Result<RunnerOptions, std::string> { return failure(std::move(message)); };
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // The index moves past "--" so that it does not become part of the command tail.
    if (arg == "--") {
      ++i;
      explicitEnd = true;
      break;
    }
    // The first word without a leading "--" belongs to DOS, so i stays on it. A word such as "-x"
    // or "/C" ends the options as well.
    if (!arg.starts_with("--")) break;
    std::string_view name = arg, value;
    bool hasValue = false;
    // Only the first '=' splits the word, so "--env=NAME=VALUE" has the value "NAME=VALUE".
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // A value after '=' counts even when it is empty. Otherwise the next word is taken whatever it
    // looks like, a leading "--" included, and i moves so that the loop does not read it as an
    // option. findStatusFile must skip words by the same rule.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (isOneOf(name, kFlags)) {
      if (hasValue) return fail("option " + std::string(name) + " takes no value");
      (name == "--help" ? o.help : name == "--mono" ? o.mono : o.rawConsole) = true;
      continue;
    }
    if (name == "--audio") {
      // The next word is taken only if it names a driver. In "--audio alsa" it is the value; in
      // "--audio SONG.MID" it stays and begins the DOS command line.
      if (!hasValue && i + 1 < args.size() && isAudioDriver(args[i + 1])) value = args[++i], hasValue = true;
      if (hasValue && !isAudioDriver(value))
        return fail("--audio plays through pulseaudio, pipewire, alsa or jack, not \"" + std::string(value) + "\"");
      // Without a driver an empty string is stored, which still records that --audio was given.
      o.midi.audio = std::string(value);
      continue;
    }
    // The executable's own options come after the flags and --audio but before the table of valued
    // options. An own option with a name from kWithValue therefore replaces the built-in one,
    // while one named like a flag or --audio would not be reached.
    auto ownOption = std::find_if(own.begin(), own.end(), [&](const HostOption& h) { return h.name == name; });
    if (ownOption != own.end()) {
      if (!takeValue()) return fail("option " + std::string(name) + " needs a value");
      // apply may change the options collected so far and returns an empty string for success; any
      // other text becomes the error.
      if (std::string why = ownOption->apply(value, o); !why.empty()) return fail(why);
      continue;
    }
    // From here on the name is in kWithValue, which is why the chain of branches below has no
    // final else.
    if (!isOneOf(name, kWithValue)) return fail("unknown option " + std::string(name));
    if (!takeValue()) return fail("option " + std::string(name) + " needs a value");
    if (name == "--drive") {
      size_t eq = value.find('=');
      // A '=' anywhere but at position 1, or none at all, gives letter 0, which the range test
      // below refuses. That test also stops at Y, because Z: holds the built-in programs.
      char letter = eq == 1 ? char(std::toupper((unsigned char)value[0])) : 0;
      if (letter < 'A' || letter > 'Y' || eq + 1 >= value.size())
        return fail("--drive wants X=DIR with a drive letter from A to Y, not \"" + std::string(value) + "\"");
      std::filesystem::path dir(value.substr(eq + 1));
      // With an error_code the file system calls do not throw; a directory that cannot be examined
      // counts as no directory.
      std::error_code ec;
      if (!std::filesystem::is_directory(dir, ec)) return fail("--drive " + std::string(value) + ": not a directory");
      o.drives[letter] = std::filesystem::absolute(dir, ec);
    } else if (name == "--cd") {
      if (!isDrivePath(value)) return fail("--cd wants a DOS path such as C:\\DIR, not \"" + std::string(value) + "\"");
      // Only the form is checked here. Whether the directory exists can be told only once DOS has
      // its drives, so runHost resolves it later.
      o.startDirectory = upper(value);
    } else if (name == "--env") {
      size_t eq = value.find('=');
      // "NAME=" passes, since an empty value is how a variable is removed; "=VALUE" and a word
      // without '=' do not.
      if (eq == 0 || eq == std::string_view::npos || !validDosPathChars(value))
        return fail("--env wants NAME=VALUE, not \"" + std::string(value) + "\"");
      // The value is converted first, so the stored environment is in DOS's code page 437 and not
      // in UTF-8.
      setVariable(o.environment, utf8ToCp437(value));
    } else if (name == "--as") {
      if (!isDrivePath(value))
        return fail("--as wants a DOS path such as C:\\BIN\\NAME.EXE, not \"" + std::string(value) + "\"");
      o.asPath = upper(value);
    } else if (name == "--dos-version") {
      auto v = parseDosVersion(value);
      if (!v) return fail("--dos-version wants X.YY (such as 6.22) or FFFF, not \"" + std::string(value) + "\"");
      o.dosVersion = *v;
    } else if (name == "--screen") {
      // "80x50" gives 80 and 50. The pair is only stored here: a --mono further on can change
      // which sizes are valid, so the size is judged after the loop.
      size_t x = value.find_first_of("xX");
      auto cols = x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(0, x), 999);
      auto rows = x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(x + 1), 999);
      if (!cols || !rows) return fail("--screen wants COLSxROWS, such as 80x50, not \"" + std::string(value) + "\"");
      o.columns = *cols;
      o.rows = *rows;
    } else if (name == "--then" || name == "--before") {
      // runPrograms puts "/C " before the line, so 123 characters make a tail of 126, the same
      // limit as for the program's own. The length is taken after conversion, as a character of
      // several UTF-8 bytes becomes one byte for DOS.
      if (utf8ToCp437(value).size() > 123 || !validDosPathChars(value))
        return fail(std::string(name) + " wants a DOS command line of at most 123 characters");
      (name == "--then" ? o.then : o.before).push_back(utf8ToCp437(value));
    } else if (name == "--keys") {
      KeyParse keys = parseKeyNotation(value);
      if (!keys.error.empty()) return fail(keys.error);
      // The list is created even if the notation yields no keys, because its presence alone makes
      // the run scripted in runHost.
      if (!o.keys) o.keys.emplace();
      o.keys->insert(o.keys->end(), keys.keys.begin(), keys.keys.end());
    } else if (name == "--dump") {
      o.dumpFile = value;
    } else if (name == "--dump-attrs") {
      o.dumpAttrsFile = value;
    } else if (name == "--shot") {
      // runHost picks the picture format by this extension and writes PNG for whatever is not
      // .svg, so other extensions have to be stopped here.
      std::string ext = upper(std::filesystem::path(value).extension().string());
      if (ext != ".SVG" && ext != ".PNG")
        return fail("--shot wants FILE.svg or FILE.png, not \"" + std::string(value) + "\"");
      o.shotFile = value;
    } else if (name == "--shot-at") {
      auto key = parseNumber(value, 999999);
      // 0 is refused because shotAtKey uses it for "not given". The upper end depends on --keys,
      // which may come later, and is checked after the loop.
      if (!key || *key == 0)
        return fail("--shot-at wants the number of a key of --keys (1: the first), not \"" + std::string(value) + "\"");
      o.shotAtKey = size_t(*key);
    } else if (name == "--status-file") {
      if (value.empty()) return fail("--status-file wants a file name");
      o.statusFile = value;
    } else if (name == "--memmgr") {
      auto c = parseMemoryManager(value);
      if (!c)
        return fail("--memmgr wants qemm[:X.YY], emm386[:X.YY], emm386-noems[:X.YY] or none, not \"" +
                    std::string(value) + "\"");
      o.hardware.memoryManager = *c;
    } else if (name == "--sb") {
      if (!parseSoundBlaster(value, o.hardware.soundBlaster))
        return fail("--sb wants PORT,IRQ[,X.YY] (such as 220,5,4.05) or none, not \"" + std::string(value) + "\"");
    } else if (name == "--mpu-hw") {
      if (!parseMpuPort(value, o.hardware.mpuPort))
        return fail("--mpu-hw wants a port such as 330 or none, not \"" + std::string(value) + "\"");
    } else if (name == "--com") {
      auto c = parseComPorts(value);
      if (!c)
        return fail("--com wants a list of COM port numbers such as 1,2 or none, not \"" + std::string(value) + "\"");
      o.hardware.com = *c;
    } else if (name == "--midi-out") {
      o.midi.smf = value;
    } else if (name == "--midi-raw") {
      o.midi.raw = value;
    } else if (name == "--midi-log") {
      o.midi.log = value;
    } else if (name == "--midi-wav") {
      o.midi.wav = value;
    } else if (name == "--soundfont") {
      o.midi.soundFont = value;
    } else if (name == "--midi-port") {
      if (value.empty()) return fail("--midi-port wants a port's name, virtual or list");
      o.midi.port = value;
    } else if (name == "--trace") {
      o.traceFile = value;
    } else if (name == "--cpu-speed") {
      if (value == "max") {
        // Keeps the default rate and sets only the second field to false, where a speed in numbers
        // sets it to true.
        o.cpuSpeed = CpuSpeed{CpuSpeed::kDefaultRate, false};
      } else {
        auto mips = parseNumber(value, 10000);
        if (!mips || *mips == 0)
          return fail("--cpu-speed wants millions of instructions per second from 1 to 10000, or max, not \"" +
                      std::string(value) + "\"");
        // The number is widened before the multiplication: 10000 times 1,000,000 is
        // 10,000,000,000, more than a 32-bit int holds.
        o.cpuSpeed = CpuSpeed{uint64_t(*mips) * 1'000'000, true};
      }
    } else if (name == "--watchdog") {
      auto s = parseNumber(value, 3600);
      // Unlike --cpu-speed, 0 is accepted here, as it turns the watchdog off.
      if (!s) return fail("--watchdog wants a number of seconds from 0 to 3600, not \"" + std::string(value) + "\"");
      o.watchdog = Nanos(*s) * kSecond;
    }
  }
  // One more than the number of keys is allowed: with three keys, 4 stands for the wait after the
  // third was typed. runHost compares the count of typed keys plus one with this number, so a
  // larger one would never match.
  if (o.shotAtKey && (o.shotFile.empty() || !o.keys || o.shotAtKey > o.keys->size() + 1))
    return fail(o.shotFile.empty() || !o.keys ? "--shot-at goes with --shot and --keys"
                                              : "--shot-at " + std::to_string(o.shotAtKey) + ": --keys types only " +
                                                    std::to_string(o.keys->size()) + " keys (" +
                                                    std::to_string(o.keys->size() + 1) + ": once they are all typed)");
  // Columns, rows and adapter are valid only as a combination, so they are checked together,
  // defaults included.
  if (!validScreenSize(o.columns, o.rows, o.mono))
    return fail("the BIOS has no " + std::string(o.mono ? "monochrome " : "") + std::to_string(o.columns) + "x" +
                std::to_string(o.rows) + " screen (sizes: 40x25, 80x25, 80x43, 80x50, 132x25, 132x43, 132x50)");
  // Continues at the i where the option loop stopped. The words are joined by one blank each, so
  // "/A" and "B.TXT" become "/A B.TXT"; quotes that the shell removed are not put back.
  for (; i < args.size(); ++i) {
    if (!o.commandTail.empty()) o.commandTail += ' ';
    o.commandTail += utf8ToCp437(args[i]);
    // Cutting at '=' makes "--dump=F" count as --dump for the warning.
    std::string_view name = args[i].substr(0, args[i].find('='));
    bool ownName = std::any_of(own.begin(), own.end(), [&](const HostOption& h) { return h.name == name; });
    // The word stays in the command tail either way; only the warning depends on "--", which shows
    // that the words after it are meant for DOS.
    if (!explicitEnd &&
        (isOneOf(name, kFlags) || isOneOf(name, kWithValue) || isOneOf(name, kOptionalValue) || ownName))
      o.warnings.push_back("warning: " + std::string(name) +
                           " stands in the DOS command line, so the program gets it as text; host options "
                           "go first (-- before the DOS command line passes such words on quietly)");
  }
  // DOS keeps the tail in 127 bytes after its length byte, and the closing CR takes one of them.
  // The text was converted above, so this counts DOS characters.
  if (o.commandTail.size() > 126) return fail("the DOS command line is longer than 126 characters");
  if (!validDosPathChars(o.commandTail)) return fail("the DOS command line holds control characters");
  return o;
}

// Reports no errors and returns an empty name when there is none, so runHost can call it before
// the parse and use the name for a usage error. The loop stops where the option loop of
// parseRunnerOptions stops, and the last --status-file wins.
std::string findStatusFile(const std::vector<std::string_view>& args, const std::vector<HostOption>& own) {
  std::string file;
  for (size_t i = 0; i < args.size() && args[i] != "--" && args[i].starts_with("--"); ++i) {
    std::string_view arg = args[i];
    size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    bool ownName = std::any_of(own.begin(), own.end(), [&](const HostOption& h) { return h.name == name; });
    bool takesValue = isOneOf(name, kWithValue) || ownName;
    // The value is the text after '=', or the next word for an option that takes one, or empty
    // when that word is missing.
    std::string_view value = eq != std::string_view::npos        ? arg.substr(eq + 1)
                             : takesValue && i + 1 < args.size() ? args[i + 1]
                                                                 : std::string_view();
    // Skips the word that the parser would take as the value. In "--as --status-file F" the second
    // word is the value of --as, so no status file is found, just as in the parse.
    if (takesValue && eq == std::string_view::npos) ++i;
    // Without this, "--audio alsa --status-file F" would end the walk at "alsa" and miss the file.
    if (name == "--audio" && eq == std::string_view::npos && i + 1 < args.size() && isAudioDriver(args[i + 1])) ++i;
    if (name == "--status-file") file = value;
  }
  return file;
}

// Defaults, limits and exit statuses are written out as text here and must be changed along with
// the code that sets them. Only the program's names, the options of the executable, the default
// sound font and the key notation are filled in.
std::string runnerHelp(std::string_view executable, std::string_view selfName, const std::vector<HostOption>& own) {
  std::string exe(executable);
  std::string ownHelp;
  for (const HostOption& h : own) {
    std::string head = "  " + h.name + " " + h.valueName;
    std::string lines = h.help;
    // Each line break in an option's help gets 23 blanks after it, to reach the column of the
    // built-in texts. The step of 24 passes over the break and its blanks; a search from the same
    // place would find that break again and never end.
    for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 24)
      lines.replace(at, 1, "\n" + std::string(23, ' '));
    // A head of 12 characters gets 11 blanks, so that its help starts in column 23. A head of 23
    // or more leaves no gap, so its help starts on the next line.
    ownHelp += (head.size() < 23 ? head + std::string(23 - head.size(), ' ') : head + "\n" + std::string(23, ' ')) +
               lines + "\n";
  }
  std::string text = "Usage: " + exe +
                     " [HOST OPTIONS] [DOS COMMAND LINE]\n"
                     "Runs " +
                     std::string(selfName) +
                     " on a simulated PC with DOS. The host options come first; the\n"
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
                     "  --as X:\\PATH\\NAME.EXE the DOS path the program runs under (default Z:\\" +
                     std::string(selfName) +
                     ")\n"
                     "  --dos-version X.YY   the DOS version reported (default 6.22; FFFF for the FFFFh answer)\n"
                     "  --screen COLSxROWS   screen size: 40x25, 80x25, 80x43, 80x50, 132x25, 132x43, 132x50\n"
                     "  --mono               monochrome adapter (mode 7, 80 columns)\n"
                     "  --before 'LINE'      before the program, run LINE as COMMAND.COM /C would (a resident\n"
                     "                       program to load, say); repeatable\n"
                     "  --then 'LINE'        after the program, run LINE as COMMAND.COM /C would; repeatable\n"
                     "  --keys 'KEYS'        type these keys (notation below) instead of reading a keyboard;\n"
                     "                       the run is then scripted, as when not on a terminal\n"
                     "  --dump FILE          write the final text screen to FILE as UTF-8, one line per row,\n"
                     "                       trailing blanks removed\n"
                     "  --dump-attrs FILE    write the final screen's attributes to FILE: one line per row,\n"
                     "                       two hexadecimal digits (the attribute byte) per cell\n"
                     "  --shot FILE.svg|FILE.png  write the final screen as a picture: VGA colours and code\n"
                     "                       page 437 glyphs, 9x16 pixels a cell\n"
                     "  --shot-at N          take the --shot picture when the program waits for key N of\n"
                     "                       --keys, before it is typed (1: the first wait for a key; one more\n"
                     "                       than the keys: once they are all typed) instead of at the end\n"
                     "  --status-file FILE   write how the run ended to FILE: a word and the exit status on\n"
                     "                       one line (see Exit status below)\n"
                     "  --raw-console        console output to a pipe or file exactly as DOS wrote it (code\n"
                     "                       page 437, CR LF line ends) instead of UTF-8 with LF line ends\n"
                     "  --trace FILE         log each DOS call (INT 21h: its function, the registers that\n"
                     "                       matter and its result, CF and AX) to FILE, a line each; - for\n"
                     "                       standard error\n" +
                     ownHelp +
                     "\n"
                     "Hardware of the PC:\n"
                     "  --memmgr KIND[:X.YY] the memory manager: qemm (QEMM386$, default version 8.03),\n"
                     "                       emm386 (EMMXXXX0, default 4.49), emm386-noems (EMMQXXX0) or\n"
                     "                       none (default: emm386:4.49)\n"
                     "  --sb PORT,IRQ[,X.YY] Sound Blaster at PORT (hex) on IRQ with that DSP version, or\n"
                     "                       none (default: 220,5,4.05)\n"
                     "  --mpu-hw PORT        hardware MPU-401 (UART mode) at PORT (hex), or none (default 330)\n"
                     "  --com LIST           serial ports present, such as 1,2 or 1,2,3,4, or none; the BIOS\n"
                     "                       lists them at 0040:0000 (default: 1,2)\n"
                     "  --watchdog SECONDS   end a run whose program polls a port that never changes for this\n"
                     "                       long of simulated time, or whose real code runs that long with\n"
                     "                       interrupts disabled (default 5; 0 turns it off)\n"
                     "  --cpu-speed MIPS     how fast real DOS code runs: millions of instructions per second of\n"
                     "                       simulated time (default 25); max: in a terminal, as fast as the\n"
                     "                       host goes (scripted runs keep 25)\n"
                     "\n"
                     "MIDI out (every byte the Sound Blaster, the MPU-401 or a serial port sends):\n"
                     "  --midi-out FILE.mid  a Standard MIDI File (format 0), timed by simulated time\n"
                     "  --midi-raw FILE      the bytes as sent\n"
                     "  --midi-log FILE      one readable line per message with its time\n"
                     "  --midi-wav FILE.wav  the music rendered with FluidSynth, after the run\n"
                     "  --midi-port NAME     MIDI out to a host MIDI port as the PC plays: an ALSA sequencer\n"
                     "                       port (CLIENT:PORT, or its name or a part of it) or a JACK MIDI\n"
                     "                       input; virtual: a port of the PC's own that others connect to;\n"
                     "                       list: the ports there are\n"
                     "  --audio [DRIVER]     the music played live with FluidSynth, as --midi-wav renders it,\n"
                     "                       through pulseaudio (which PipeWire serves too), pipewire, alsa or\n"
                     "                       jack (default: the first of pulseaudio, jack and alsa that works)\n"
                     "  --soundfont FILE.sf2 the General MIDI sound font for --midi-wav and --audio (default\n"
                     "                       " +
                     defaultSoundFont() +
                     ")\n"
                     "With --midi-port or --audio each message leaves at its simulated time, and a run whose\n"
                     "time is simulated is held to the host clock: it takes the music's real time.\n"
                     "\n"
                     "Other options:\n"
                     "  --help               this text\n"
                     "  --                   ends the host options; the DOS command line follows\n"
                     "\n" +
                     std::string(kKeyNotationHelp) +
                     "\n"
                     "On a terminal (standard input and output both terminals, no --keys) the PC's screen is\n"
                     "drawn in the terminal, which must be at least as large as the DOS screen and understand\n"
                     "ANSI/xterm sequences with 16 colours and UTF-8; keys typed there reach the PC. Ctrl-C is\n"
                     "the PC's key; Ctrl-\\ ends the host at once.\n"
                     "Otherwise time is simulated, DOS console output goes to standard output as UTF-8 (with\n"
                     "LF line ends when that is no terminal), standard input (without --keys) is typed on the\n"
                     "keyboard, and what programs drew straight into video memory is printed at the end.\n"
                     "\n"
                     "Output files (--dump, --dump-attrs, --shot, --midi-*, --status-file) are made before\n"
                     "the run, written under a temporary name beside them and put in place whole.\n"
                     "SIGTERM, SIGHUP and SIGINT end the run at the program's next call into the PC, with\n"
                     "its files closed and its outputs written; SIGKILL ends it at once.\n"
                     "\n"
                     "Exit status (and the word for --status-file), apart from every exit code that a\n"
                     "program of this PC documents:\n"
                     "  0-255   exit      the exit code of the last program run; the PC's programs document\n"
                     "                    0 to 8, 100, 200 and 203, and the word tells the outcomes apart\n"
                     "  121     output-failed  a --dump, --dump-attrs, --shot or --midi-* file could not\n"
                     "                    be written\n"
                     "  122     machine-fault  a fault of the simulated machine\n"
                     "  123     input-ended    the keys or the input ran out while a program waited for a key\n"
                     "  124     watchdog  the watchdog ended a program waiting on a device that never\n"
                     "                    became ready\n"
                     "  125     usage     a bad host command line (an output name or a sound font that\n"
                     "                    cannot be used included, and a --midi-port or --audio that the\n"
                     "                    host has no port, server or sound card for)\n"
                     "  126     cannot-start   the program could not be started\n"
                     "  128+N   signal    the run was ended by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM)\n"
                     "Each of the runner's own outcomes also has a note on standard error.\n";
  return text;
}

}  // namespace pc

// SET, PATH and PROMPT, COMMAND.COM's environment block, and the prompt's $ codes.
#include <cstdio>

#include "platform/dos/process.h"
#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

// Room to grow, as COMMAND.COM keeps its environment larger than its strings.
constexpr size_t kEnvironmentSlack = 256;

// A new set of strings in COMMAND.COM's own environment block: the block grows (4Ah), or its
// strings move to a larger one (48h, 49h) when it cannot.
bool writeEnvironment(Shell& sh, const std::vector<std::string>& strings) {
  dosrt::Runtime& dos = sh.dos;
  Memory& mem = dos.machine().mem();
  uint16_t seg = dos.environmentSegment();
  // The program's path is stored in the same block as the strings, so it is read before the fill
  // below wipes it, then written back with the new set.
  std::string program = seg ? env::programPath(mem, seg) : std::string();
  size_t bytes = env::blockSize(strings, program);
  if (bytes > env::kMaxStrings) return false;
  // Adding 15 rounds up to whole paragraphs of 16 bytes: 100 bytes of strings and 256 of slack
  // need 23 paragraphs, or 368 bytes.
  uint16_t paragraphs = uint16_t((bytes + kEnvironmentSlack + 15) / 16);
  bool fits = seg && dos.resize(seg, paragraphs).ok();
  if (!fits) {
    // The new block is obtained before the old one is freed, so a failure here still leaves the
    // program an environment.
    auto block = dos.allocate(paragraphs);
    if (!block) return false;
    if (seg) dos.free(seg);
    seg = *block;
    // The PSP must follow the move, or it would go on naming the freed block.
    mem.ww(dos.at(psp::kEnvironment), seg);
  }
  // The whole block is cleared, slack included, so no end of a longer old set stays behind the new
  // strings.
  mem.fill(uint32_t(seg) << 4, uint32_t(paragraphs) * 16, 0);
  env::write(mem, seg, strings, program);
  return true;
}

}  // namespace

// The name must be in upper case already, because only the stored names are raised for the
// comparison. A changed variable moves to the end of the set, and an empty value just removes it.
bool setVariable(Shell& sh, const std::string& name, const std::string& value) {
  std::vector<std::string> strings = sh.dos.environment();
  std::erase_if(strings, [&](const std::string& s) { return upperCase(s.substr(0, s.find('='))) == name; });
  if (!value.empty()) strings.push_back(name + "=" + value);
  if (writeEnvironment(sh, strings)) return true;
  fail(sh, msg::kOutOfEnvironment);
  return false;
}

std::string promptText(Shell& sh) {
  std::string format = variable(sh, "PROMPT").value_or("$P$G");
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "$" at the very end has no code after it and is printed as it stands.
    if (format[i] != '$' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    char code = char(std::toupper((unsigned char)format[++i]));
    switch (code) {
      case 'P': out += sh.dos.currentPath().value_or(std::string(1, char('A' + sh.dos.currentDrive())) + ":\\"); break;
      case 'N': out.push_back(char('A' + sh.dos.currentDrive())); break;
      case 'G': out.push_back('>'); break;
      case 'L': out.push_back('<'); break;
      case 'B': out.push_back('|'); break;
      case 'Q': out.push_back('='); break;
      case '$': out.push_back('$'); break;
      case '_': out += "\r\n"; break;
      case 'E': out.push_back('\x1B'); break;
      // Steps back, blanks the character before it and steps back again.
      case 'H': out += "\b \b"; break;
      case 'V': out += versionText(sh); break;
      case 'T': {
        dosrt::Time t = sh.dos.time();
        char text[16];
        std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths);
        out += text;
        break;
      }
      case 'D': out += dateText(sh.dos.date()); break;
      default: break;  // not a code: nothing
    }
  }
  return out;
}

void commandSet(Shell& sh, std::string_view tail) {
  // For a blank tail the search gives npos, and min brings it down to the tail's size, since
  // substr throws past the end. Trailing spaces stay.
  std::string text(tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t"))));
  if (text.empty()) {
    for (const std::string& s : sh.dos.environment()) say(sh, s);
    return;
  }
  size_t eq = text.find('=');
  // Blanks around the name go but the value keeps its own: "X = 1" sets X to " 1".
  std::string name = eq == std::string::npos ? "" : upperCase(trim(text.substr(0, eq)));
  if (name.empty()) return fail(sh, msg::kSyntaxError);
  setVariable(sh, name, text.substr(eq + 1));
}

void commandPath(Shell& sh, std::string_view tail) {
  std::string text = trim(tail);
  if (!text.empty() && text[0] == '=') text = trim(text.substr(1));
  if (text.empty()) {
    auto path = variable(sh, "PATH");
    return say(sh, path ? "PATH=" + *path : std::string(msg::kNoPath));
  }
  // A lone ";" becomes an empty value, which removes the variable, and PATH then answers "No
  // Path".
  setVariable(sh, "PATH", text == ";" ? "" : upperCase(text));
}

void commandPrompt(Shell& sh, std::string_view tail) {
  // PROMPT alone passes an empty value and so removes the variable, which brings promptText back
  // to "$P$G".
  std::string text(tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t="))));
  setVariable(sh, "PROMPT", text);
}

}  // namespace pc::shell

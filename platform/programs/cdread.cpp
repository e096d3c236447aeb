/*
 * Parses the command tail, checks the command and its operand count, finds the driver and passes
 * control to the command's function, whose result becomes the program's. Whatever can be judged
 * from the text alone is settled before findDevice, so a mistyped command prints the usage without
 * looking for a driver. One Client, made in main on the entry's DS, carries DOS access, device and
 * unit through all of it.
 */
#include "platform/programs/cdread.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/programs/cdread_client.h"
#include "platform/programs/cdread_commands.h"
#include "platform/programs/command_words.h"

namespace pc {

namespace {

using namespace cdread;

constexpr const char* kUsage =
    "Usage: CDREAD /D:name [/U:n] command\r\n"
    "  INFO                    the unit's figures\r\n"
    "  DIR [\\path]             a directory's entries\r\n"
    "  TREE                    every file with its full path and size\r\n"
    "  COPY \\path\\file dest    a file of the volume to a DOS file\r\n"
    "  READ first count dest   raw 2048-byte sectors to a DOS file (NUL allowed)\r\n";

struct Arguments {
  std::string device;
  uint8_t unit = 0;
  std::vector<std::string> words;  // the command and its operands
};

// Accepts decimal digits only. The limit of ten characters, leading zeros included, keeps the sum
// well inside 64 bits, so 4294967296 is refused by the comparison with max instead of wrapping to
// 0.
std::optional<uint32_t> number(const std::string& s, uint32_t max) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + uint64_t(ch - '0');
  }
  if (v > max) return std::nullopt;
  return uint32_t(v);
}

// Switches may stand anywhere among the words, and a repeated one replaces the earlier value. The
// device name is upper-cased, while the command and its operands keep their case. A missing device
// or command gives nothing, as does a unit that is not 0 to 255.
std::optional<Arguments> parseArguments(const std::string& tail) {
  Arguments a;
  for (const std::string& word : commandWords(tail)) {
    std::string up = upperAscii(word);
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (up.rfind("/D:", 0) == 0) {
      a.device = up.substr(3);
    } else if (up.rfind("/U:", 0) == 0) {
      auto n = number(up.substr(3), 255);
      if (!n) return std::nullopt;
      a.unit = uint8_t(*n);
    } else {
      a.words.push_back(word);
    }
  }
  if (a.device.empty() || a.words.empty()) return std::nullopt;
  return a;
}

int run(Client& c, const Arguments& a) {
  std::string command = upperAscii(a.words[0]);
  size_t operands = a.words.size() - 1;
  auto usage = [&] {
    c.dos.print(kUsage);
    return kExitUsage;
  };
  bool known = (command == "INFO" && operands == 0) || (command == "DIR" && operands <= 1) ||
               (command == "TREE" && operands == 0) || (command == "COPY" && operands == 2) ||
               (command == "READ" && operands == 3);
  if (!known) return usage();
  std::optional<uint32_t> first, count;
  if (command == "READ") {
    first = number(a.words[1], 0xFFFFFFFFu);
    count = number(a.words[2], 0xFFFFFFFFu);
    if (!first || !count) return usage();
  }

  c.unit = a.unit;
  if (!c.findDevice(a.device)) {
    c.dos.print("CDREAD: device " + a.device + " not found\r\n");
    return kExitNoDevice;
  }
  if (command == "INFO") return commandInfo(c);
  if (command == "DIR") return commandDir(c, operands ? a.words[1] : "\\");
  if (command == "TREE") return commandTree(c);
  if (command == "COPY") return commandCopy(c, a.words[1], a.words[2]);
  // The check of known commands leaves only READ here, so first and count both hold values.
  return commandRead(c, *first, *count, a.words[3]);
}

class CdreadProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    // Comes before the parsing, since the command tail is read through the client's DOS access.
    Client client(m, entry.ds);
    auto args = parseArguments(client.dos.commandTail());
    if (!args) {
      client.dos.print(kUsage);
      return kExitUsage;
    }
    return run(client, *args);
  }
};

}  // namespace

ProgramInfo cdreadProgram() {
  ProgramInfo info;
  info.fileName = "CDREAD.COM";
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<CdreadProgram>(); };
  return info;
}

}  // namespace pc

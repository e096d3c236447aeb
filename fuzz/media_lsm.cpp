// The media builder's LSM reader on any bytes: what it takes for the group index stays one
// field of one line, and the package information file's head is DOS text closed by one End line.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "tools/media/lsm.h"

namespace {

bool oneField(std::string_view s) {
  if (s.find_first_of("\t\r\n") != std::string_view::npos) return false;
  return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

bool isEnd(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line.size() == 3 && std::toupper((unsigned char)line[0]) == 'E' &&
         std::toupper((unsigned char)line[1]) == 'N' && std::toupper((unsigned char)line[2]) == 'D';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ordane::media::LsmFacts facts = ordane::media::readLsm(text);
  fuzz::check(oneField(facts.version), "the version is one field of one line");
  fuzz::check(oneField(facts.description), "the description is one field of one line");

  const std::string head = ordane::media::pkginfoHead(text);
  fuzz::check(head.ends_with("\r\n"), "the head ends with a line end");
  size_t start = 0, ends = 0;
  bool lastIsEnd = false;
  while (start < head.size()) {
    const size_t cr = head.find('\r', start);
    fuzz::check(cr != std::string::npos && cr + 1 < head.size() && head[cr + 1] == '\n', "every line ends in CR LF");
    fuzz::check(head.find('\n', start) == cr + 1, "no LF without its CR");
    lastIsEnd = isEnd(std::string_view(head).substr(start, cr - start));
    ends += lastIsEnd;
    start = cr + 2;
  }
  fuzz::check(ends == 1 && lastIsEnd, "the head has one End line, its last");
  return 0;
}

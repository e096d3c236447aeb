/*
 * Finds assembled programs under ORDANE_REAL_DIR and reads them whole, in binary mode.
 */
#include "tests/support/real_code.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ordane::test {

std::filesystem::path realProgram(const std::string& name) { return std::filesystem::path(ORDANE_REAL_DIR) / name; }

std::vector<uint8_t> readRealProgram(const std::string& name) {
  std::ifstream in(realProgram(name), std::ios::binary);
  // Without this check a missing file would come back as an empty program.
  if (!in) throw std::runtime_error("no real program " + realProgram(name).string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ordane::test

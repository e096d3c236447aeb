// Real DOS programs and code that the build assembled for the tests (build/real).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ordane::test {

// The path of a file the build made from tests/real ("HELLO.COM", "CPU_CASES.BIN").
std::filesystem::path realProgram(const std::string& name);
std::vector<uint8_t> readRealProgram(const std::string& name);

}  // namespace ordane::test

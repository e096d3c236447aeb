/*
 * Pins down how ReadFileLine splits a file into lines and pieces. ReadAll puts each case's content
 * in a DosRig's tree, opens it by its DOS path and pairs every return code with the text read. The
 * cases fix the codes: 1 for a line whose end was found, 0 for text without one, and -1 with an
 * empty line at the end of the file.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "editor/catalogue/catalogue.h"
#include "editor/services/dos_file.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Piece = std::pair<int, std::string>;

// Every result of ReadFileLine over a file with this content, up to and including the first -1.
std::vector<Piece> ReadAll(const std::string& content) {
  DosRig rig;
  rig.tree.put("C/DATA.TXT", content);
  std::vector<Piece> out;
  rig.Run([&](Kavelo& k) {
    DosFile f;
    // A failed ASSERT leaves only the lambda, so ReadAll would return an empty list, which no case
    // expects.
    ASSERT_TRUE(OpenFile(k.svc, f, "C:\\DATA.TXT"));
    // The bound turns a reader that never reports -1 into a failed comparison instead of an
    // endless loop.
    for (int guard = 0; guard < 100; ++guard) {
      ShortStr line;
      int16_t r = ReadFileLine(k, f, line);
      out.emplace_back(r, line.str());
      if (r == -1) break;
    }
    CloseFile(k.svc, f);
  });
  return out;
}

struct LineCase {
  const char* name;
  std::string content;
  std::vector<Piece> pieces;
};

class ReadFileLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadFileLineTest, YieldsLinesAndPieces) { EXPECT_EQ(ReadAll(GetParam().content), GetParam().pieces); }

// A piece holds at most 246 bytes, so this text fills one before its CR LF is seen: code 0, then
// an empty line with code 1.
const std::string k246(246, 'a');
// Here the CR is byte 246 of the piece and the LF lies beyond it, yet the two count as one line
// end.
const std::string k245(245, 'b');
const std::string k600(600, 'c');

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileLineTest,
    // clang-format off
    ::testing::Values(
        LineCase{"crlf", "A\r\nB\r\n", {{1, "A"}, {1, "B"}, {-1, ""}}},
        LineCase{"lf", "A\nB\n", {{1, "A"}, {1, "B"}, {-1, ""}}},
        LineCase{"cr", "A\rB\r", {{1, "A"}, {1, "B"}, {-1, ""}}},
        LineCase{"cr_then_lf_are_two_ends", "A\rB\n", {{1, "A"}, {1, "B"}, {-1, ""}}},
        LineCase{"lf_cr_is_two_line_ends", "A\n\rB", {{1, "A"}, {1, ""}, {0, "B"}, {-1, ""}}},
        LineCase{"empty_lines", "\r\n\r\nX\r\n", {{1, ""}, {1, ""}, {1, "X"}, {-1, ""}}},
        LineCase{"empty_file", "", {{-1, ""}}},
        LineCase{"last_line_without_end", "A\r\nB", {{1, "A"}, {0, "B"}, {-1, ""}}},
        LineCase{"long_line_in_pieces",
                 k600,
                 {{0, k600.substr(0, 246)}, {0, k600.substr(246, 246)}, {0, k600.substr(492)}, {-1, ""}}},
        LineCase{"exactly_246_then_crlf", k246 + "\r\nX\r\n", {{0, k246}, {1, ""}, {1, "X"}, {-1, ""}}},
        LineCase{"cr_at_piece_end_with_lf_beyond", k245 + "\r\nX", {{1, k245}, {0, "X"}, {-1, ""}}},
        LineCase{"nul_bytes_are_kept", std::string("A\0B\r\n", 5), {{1, std::string("A\0B", 3)}, {-1, ""}}}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadFileLine, MissingHandleReadsAsEndOfFile) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    DosFile f;
    EXPECT_FALSE(OpenFile(k.svc, f, "C:\\NOFILE.TXT"));
    // Starts non-empty to show that the text is cleared along with the -1.
    ShortStr line = "old";
    EXPECT_EQ(ReadFileLine(k, f, line), -1);
    EXPECT_TRUE(line.empty());
  });
}

}  // namespace
}  // namespace kavelo::testing

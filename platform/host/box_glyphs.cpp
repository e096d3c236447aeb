#include "platform/host/box_glyphs.h"

namespace pc {

namespace {

enum Line : uint8_t { None = 0, Single = 1, Double = 2 };
struct Arms {
  Line up, down, left, right;
};

// B3h-DAh: the arms of each line character.
constexpr Arms kArms[] = {
    // clang-format off
    {Single, Single, None, None},     {Single, Single, Single, None},     {Single, Single, Double, None},
    {Double, Double, Single, None},   {None, Double, Single, None},       {None, Single, Double, None},
    {Double, Double, Double, None},   {Double, Double, None, None},       {None, Double, Double, None},
    {Double, None, Double, None},     {Double, None, Single, None},       {Single, None, Double, None},
    {None, Single, Single, None},     {Single, None, None, Single},       {Single, None, Single, Single},
    {None, Single, Single, Single},   {Single, Single, None, Single},     {None, None, Single, Single},
    {Single, Single, Single, Single}, {Single, Single, None, Double},     {Double, Double, None, Single},
    {Double, None, None, Double},     {None, Double, None, Double},       {Double, None, Double, Double},
    {None, Double, Double, Double},   {Double, Double, None, Double},     {None, None, Double, Double},
    {Double, Double, Double, Double}, {Single, None, Double, Double},     {Double, None, Single, Single},
    {None, Single, Double, Double},   {None, Double, Single, Single},     {Double, None, None, Single},
    {Single, None, None, Double},     {None, Single, None, Double},       {None, Double, None, Single},
    {Double, Double, Single, Single}, {Single, Single, Double, Double},   {Single, None, Single, None},
    // clang-format on
    {None, Single, None, Single},
};

// Where the lines lie: the single vertical line in columns 3-4, the double ones in 2-3 and
// 5-6; the single horizontal line in row 7, the double ones in rows 5 and 7.
constexpr int kV1 = 3, kV2 = 5;          // single vertical [3, 5)
constexpr int kLeft0 = 2, kLeft1 = 4;    // left of a double vertical [2, 4)
constexpr int kRight0 = 5, kRight1 = 7;  // right of a double vertical [5, 7)
constexpr int kH1 = 7, kH2 = 8;          // single horizontal [7, 8)
constexpr int kUpper0 = 5, kUpper1 = 6;  // upper of a double horizontal [5, 6)
constexpr int kLower0 = 7, kLower1 = 8;  // lower of a double horizontal [7, 8)

// How far a single arm reaches past the centre when the arms across it (a, b) are double:
// over both lines where the line crosses them, to the near one where it ends at a double
// line, to the far one at a corner.
enum class Reach { Centre, Near, Far };
Reach singleReach(Line a, Line b, Line opposite) {
  int doubles = (a == Double) + (b == Double);
  if (doubles == 0) return Reach::Centre;
  if (doubles == 2) return opposite != None ? Reach::Far : Reach::Near;
  return Reach::Far;
}

// The end of one line of a double arm at the centre: `own` is the arm across it on the
// line's side, `other` the one on the other side.
enum class Stop { Inner, Outer, Centre };
Stop doubleStop(Line own, Line other) {
  if (own == Double) return Stop::Inner;
  if (other == Double) return Stop::Outer;
  return Stop::Centre;
}

void addLines(std::vector<GlyphRect>& out, const Arms& a) {
  const int W = kGlyphWidth, H = kGlyphHeight;
  // Right and left arms.
  if (a.right == Single) {
    Reach r = singleReach(a.up, a.down, a.left);
    int x = r == Reach::Centre ? kV1 : r == Reach::Near ? kRight0 : kLeft0;
    out.push_back({x, kH1, W, kH2});
  }
  if (a.left == Single) {
    Reach r = singleReach(a.up, a.down, a.right);
    int x = r == Reach::Centre ? kV2 : r == Reach::Near ? kLeft1 : kRight1;
    out.push_back({0, kH1, x, kH2});
  }
  if (a.right == Double) {
    for (bool upper : {true, false}) {
      Stop s = doubleStop(upper ? a.up : a.down, upper ? a.down : a.up);
      int x = s == Stop::Inner ? kRight0 : s == Stop::Outer ? kLeft0 : kV1;
      out.push_back({x, upper ? kUpper0 : kLower0, W, upper ? kUpper1 : kLower1});
    }
  }
  if (a.left == Double) {
    for (bool upper : {true, false}) {
      Stop s = doubleStop(upper ? a.up : a.down, upper ? a.down : a.up);
      int x = s == Stop::Inner ? kLeft1 : s == Stop::Outer ? kRight1 : kV2;
      out.push_back({0, upper ? kUpper0 : kLower0, x, upper ? kUpper1 : kLower1});
    }
  }
  // Down and up arms.
  if (a.down == Single) {
    Reach r = singleReach(a.left, a.right, a.up);
    int y = r == Reach::Centre ? kH1 : r == Reach::Near ? kLower0 : kUpper0;
    out.push_back({kV1, y, kV2, H});
  }
  if (a.up == Single) {
    Reach r = singleReach(a.left, a.right, a.down);
    int y = r == Reach::Centre ? kH2 : r == Reach::Near ? kUpper1 : kLower1;
    out.push_back({kV1, 0, kV2, y});
  }
  if (a.down == Double) {
    for (bool leftLine : {true, false}) {
      Stop s = doubleStop(leftLine ? a.left : a.right, leftLine ? a.right : a.left);
      int y = s == Stop::Inner ? kLower0 : s == Stop::Outer ? kUpper0 : kH1;
      out.push_back({leftLine ? kLeft0 : kRight0, y, leftLine ? kLeft1 : kRight1, H});
    }
  }
  if (a.up == Double) {
    for (bool leftLine : {true, false}) {
      Stop s = doubleStop(leftLine ? a.left : a.right, leftLine ? a.right : a.left);
      int y = s == Stop::Inner ? kUpper1 : s == Stop::Outer ? kLower1 : kH2;
      out.push_back({leftLine ? kLeft0 : kRight0, 0, leftLine ? kLeft1 : kRight1, y});
    }
  }
}

}  // namespace

std::vector<GlyphRect> boxGlyph(uint8_t c) {
  const int W = kGlyphWidth, H = kGlyphHeight;
  std::vector<GlyphRect> out;
  if (c >= 0xB0 && c <= 0xB2) out.push_back({0, 0, W, H, 25 * (c - 0xAF)});
  if (c >= 0xB3 && c <= 0xDA) addLines(out, kArms[c - 0xB3]);
  if (c == 0xDB) out.push_back({0, 0, W, H});
  if (c == 0xDC) out.push_back({0, 7, W, H});
  if (c == 0xDD) out.push_back({0, 0, 4, H});
  if (c == 0xDE) out.push_back({4, 0, W, H});
  if (c == 0xDF) out.push_back({0, 0, W, 7});
  return out;
}

}  // namespace pc

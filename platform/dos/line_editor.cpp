#include "platform/dos/line_editor.h"

namespace pc {

namespace {
constexpr uint8_t kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0A, kEnter = 0x0D, kEscape = 0x1B;
// Scan codes of the editing keys.
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kLeft = 0x4B, kRight = 0x4D, kIns = 0x52,
                  kDel = 0x53;

int widthAt(uint8_t c, int column) {
  if (c == kTab) return 8 - column % 8;
  return c < 0x20 ? 2 : 1;
}
}  // namespace

int LineEditor::columnAfter(size_t n) const {
  int column = start_;
  for (size_t i = 0; i < n && i < line_.size(); ++i) column += widthAt(uint8_t(line_[i]), column);
  return column;
}

void LineEditor::append(uint8_t c, std::string& echo) {
  if (line_.size() >= max_) return;  // full: DOS takes nothing more but Enter
  int column = columnAfter(line_.size());
  line_.push_back(char(c));
  if (c == kTab)
    echo.append(size_t(widthAt(c, column)), ' ');
  else if (c < 0x20)
    echo += {'^', char(c + 0x40)};
  else
    echo.push_back(char(c));
}

void LineEditor::erase(std::string& echo) {
  if (line_.empty()) return;
  int width = columnAfter(line_.size()) - columnAfter(line_.size() - 1);
  line_.pop_back();
  for (int i = 0; i < width; ++i) echo += "\b \b";
  if (at_ > 0) --at_;
}

void LineEditor::copyTemplate(size_t count, std::string& echo) {
  for (size_t i = 0; i < count && at_ < template_.size() && line_.size() < max_; ++i)
    append(uint8_t(template_[at_++]), echo);
}

void LineEditor::newLine(char mark, std::string& echo) {
  echo += mark;
  echo += "\r\n";
  echo.append(size_t(start_), ' ');
  line_.clear();
  at_ = 0;
  insert_ = false;
}

LineEditor::Step LineEditor::key(uint8_t code, bool extended, std::string& echo) {
  if (pendingScan_ && !extended) {
    // F2 x copies the template up to the next x; F4 x skips it up to there.
    size_t found = template_.find(char(code), at_ + 1);
    bool copy = pendingScan_ == kF2;
    pendingScan_ = 0;
    if (found == std::string::npos) return Step::Editing;
    if (copy)
      copyTemplate(found - at_, echo);
    else
      at_ = found;
    return Step::Editing;
  }
  pendingScan_ = 0;
  if (extended) {
    switch (code) {
      case kF1:
      case kRight: copyTemplate(1, echo); break;
      case kF2:
      case kF4: pendingScan_ = code; break;
      case kF3: copyTemplate(template_.size(), echo); break;
      case kF5:
        template_ = line_;
        newLine('@', echo);
        break;
      case kLeft: erase(echo); break;
      case kDel:
        if (at_ < template_.size()) ++at_;
        break;
      case kIns: insert_ = !insert_; break;
      default: break;  // other keys do not edit the line
    }
    return Step::Editing;
  }
  switch (code) {
    case kEnter: echo += '\r'; return Step::Done;
    case kBackspace: erase(echo); break;
    case kEscape: newLine('\\', echo); break;
    case kLineFeed: echo += "\r\n"; break;  // a new line on the screen, nothing in the line
    default:
      if (line_.size() >= max_) break;
      append(code, echo);
      if (!insert_ && at_ < template_.size()) ++at_;
      break;
  }
  return Step::Editing;
}

}  // namespace pc

// DOS's line editing, as INT 21h 0Ah and a read of CON do it: the keys typed go into the line
// and are echoed; Backspace takes the last one back; the template (the line typed before) is
// copied with F1 or Right (one character), F2 x (up to x), F3 (the rest) and skipped with Del
// and F4 x; F5 makes the line the new template; Ins types in front of the template instead of
// over it; ESC cancels the line ("\" and a new line at the column it started in). Control
// characters echo as ^X, a tab as blanks to the next multiple of 8. The editor only turns keys
// into a line and its echo: where the keys come from and the echo goes is its caller's, and so
// is Ctrl-C, which DOS takes from the keyboard before the editor sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class LineEditor {
 public:
  // `max`: the characters the line holds (the buffer's size less the CR); `column`: the
  // console column the line starts in.
  LineEditor(std::string_view templateText, size_t max, int column)
      : template_(templateText), max_(max), start_(column) {}

  enum class Step {
    Editing,  // more keys wanted
    Done,     // Enter: the line is complete (its CR echoed)
  };
  // One key: an ASCII code, or (`extended`) the scan code of a key whose code was 0. The echo
  // for it is appended to `echo`.
  Step key(uint8_t code, bool extended, std::string& echo);

  const std::string& line() const { return line_; }

 private:
  void append(uint8_t c, std::string& echo);
  void erase(std::string& echo);
  void copyTemplate(size_t count, std::string& echo);
  // The column after the characters of the line up to `n`.
  int columnAfter(size_t n) const;
  // "\" or "@", then a new line at the start column.
  void newLine(char mark, std::string& echo);

  std::string template_;
  size_t max_;
  int start_;
  std::string line_;
  size_t at_ = 0;            // the position in the template
  bool insert_ = false;      // Ins: typed characters do not use up the template
  uint8_t pendingScan_ = 0;  // F2 or F4, waiting for its character
};

}  // namespace pc

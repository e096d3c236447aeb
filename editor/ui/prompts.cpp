#include "editor/ui/prompts.h"

#include <algorithm>
#include <string_view>

#include "editor/kavelo.h"
#include "editor/services/dos_errors.h"
#include "editor/services/strings.h"
#include "editor/toolkit/frames.h"
#include "editor/toolkit/line_editor.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/package_lists.h"
#include "editor/ui/wait_event.h"

namespace kavelo {

namespace {

constexpr uint8_t kDialogAttr = 0x70;  // black on light grey
constexpr uint8_t kFieldAttr = 0x71;   // blue on light grey
constexpr uint8_t kFocusAttr = 0x1F;   // white on blue
constexpr uint8_t kErrorAttr = 0x74;   // red on light grey
constexpr uint16_t kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32, kShiftTab = 0x0F00;

// The prompt's focus: the file-name field, the check box, OK, Cancel.
enum : int { FocusField = 0, FocusCheckBox = 1, FocusPromptOk = 2, FocusPromptCancel = 3 };

uint8_t B(int v) { return uint8_t(v); }

constexpr std::string_view kLoadTitle = "Load package list customizations:";
constexpr std::string_view kSaveTitle = "Save package list customizations:";
// The title's row: a blank, then the title.
constexpr int kTitleWidth = 1 + int(std::max(kLoadTitle.size(), kSaveTitle.size()));

// The dialog's cleared area runs from column d to MX - d, the frame one column inside it and
// the inner window one more; the shadow takes two columns beyond its right edge. d is the
// layout's mx + 5 (columns 6 to 73 on 80 columns) unless the inner window would then be
// narrower than the title (40 columns): then the margins shrink until the title fits.
int DialogMargin(const MainLayout& L) {
  const int fitting = (L.MX - 3 - kTitleWidth) / 2;
  return std::max(1, std::min(L.mx + 5, fitting));
}

void OpenDialog(Kavelo& k, std::string_view title) {
  Toolkit& tk = k.tk;
  const MainLayout L = LayoutOf(k);
  const int m = (L.MY + 1) / 2;
  const int d = DialogMargin(L);
  tk.TextAttr = kDialogAttr;
  SetWindow(tk, B(d), B(m - 4), B(L.MX - d), B(m + 4));
  ClearWindow(tk);
  SetWindow(tk, 1, 1, B(L.MX + 1), B(L.MY + 1));
  DrawBox(tk, B(d + 1), B(m - 4), B(L.MX - d - 1), B(m + 4), 0);
  DrawShadow(tk, B(d), B(m - 4), B(L.MX - d), B(m + 4), 1);
  SetWindow(tk, B(d + 2), B(m - 2), B(L.MX - d - 2), B(m + 4));
  WriteLine(tk, (" " + ShortStr(title)).left(WindowWidth(tk)));
}

void DrawDialog(Kavelo& k, int focus) {
  Toolkit& tk = k.tk;
  const int width = WindowWidth(tk);
  tk.TextAttr = kFieldAttr;
  GotoXY(tk, 2, 3);
  WriteText(tk, k.opt.EditPath.left(width - 1));
  GotoXY(tk, 1, 4);
  NewLine(tk);
  tk.TextAttr = focus == FocusCheckBox ? kFocusAttr : kDialogAttr;
  const ShortStr box = ShortStr(" [") + (k.opt.IncludeRemovals ? "X" : " ") + "] Include package removals. ";
  WriteText(tk, box.left(width));
  GotoXY(tk, B(std::max(1, width - 25)), WindowHeight(tk));
  tk.TextAttr = focus == FocusPromptOk ? kFocusAttr : kDialogAttr;
  WriteText(tk, Centered("OK", 10));
  GotoXY(tk, B(WhereX(tk) + 5), WhereY(tk));
  tk.TextAttr = focus == FocusPromptCancel ? kFocusAttr : kDialogAttr;
  WriteText(tk, Centered("Cancel", 10));
}

// A failed read or write, told on the check box's row until the next key.
void ShowFailure(Kavelo& k, const char* what, uint16_t error) {
  Toolkit& tk = k.tk;
  tk.TextAttr = kErrorAttr;
  GotoXY(tk, 1, 5);
  WriteText(tk, (ShortStr(" ") + what + ": " + DosErrorText(error) + ".").left(WindowWidth(tk)));
  ClearToEol(tk);
  InputEvent e;
  do {
    WaitForEvent(k, e);
  } while (!(e.Kind & EvKey));
}

// Edits the file name until ESC, Tab or Shift-Tab leaves the field (their code) or Enter ends
// the editing (0).
uint16_t EditFileName(Kavelo& k) {
  Toolkit& tk = k.tk;
  GotoXY(tk, 1, 3);
  tk.TextAttr = kFocusAttr;
  const uint8_t x = WhereX(tk), y = WhereY(tk);
  const uint16_t shape = GetCursorShape(tk);
  HideCursor(tk);
  ShortStr text = k.opt.EditPath;
  const uint8_t fieldWidth = B(WindowWidth(tk) - x + 1);
  InputEvent e;
  uint16_t key = 0;
  // The first call starts the editing; the calls in the loop pass false to go on with the same
  // text after an event that didn't leave the field.
  bool done = EditLine(tk, text, true, 255, fieldWidth, e);
  while (!done) {
    if ((e.Kind & EvKey) && (e.Code == kEsc || e.Code == kTab || e.Code == kShiftTab)) {
      key = e.Code;
      break;
    }
    GotoXY(tk, x, y);
    done = EditLine(tk, text, false, 255, fieldWidth, e);
  }
  SetCursorShape(tk, shape);
  // Stored on every way out, ESC included, so a name typed before cancelling is there at the next
  // prompt.
  k.opt.EditPath = text;
  tk.TextAttr = kFieldAttr;
  GotoXY(tk, 1, 3);
  WriteText(tk, " " + k.opt.EditPath.left(WindowWidth(tk) - 1));
  ClearToEol(tk);
  return key;
}

// Runs the prompt until it closes; true when it closed with OK.
bool RunPrompt(Kavelo& k, std::string_view title) {
  OpenDialog(k, title);
  int focus = FocusField;
  for (;;) {
    DrawDialog(k, focus);
    uint16_t key;
    if (focus == FocusField) {
      key = EditFileName(k);
      if (key == 0) continue;
    } else {
      InputEvent e;
      WaitForEvent(k, e);
      if (!(e.Kind & EvKey)) continue;
      key = e.Code;
    }
    switch (key) {
      case kEnter:
      case kSpace:
        if (focus == FocusCheckBox) k.opt.IncludeRemovals = !k.opt.IncludeRemovals;
        if (focus == FocusPromptOk) return true;
        if (focus == FocusPromptCancel) return false;
        break;
      case kEsc: return false;
      case kTab: focus = focus == FocusPromptCancel ? FocusField : focus + 1; break;
      case kShiftTab: focus = focus == FocusField ? FocusPromptCancel : focus - 1; break;
      default: focus = FocusField; break;
    }
  }
}

}  // namespace

void LoadPrompt(Kavelo& k) {
  if (RunPrompt(k, kLoadTitle))
    if (const uint16_t error = ReadCustomization(k, k.opt.EditPath, k.opt.IncludeRemovals))
      ShowFailure(k, "Load failed", error);
  RedrawMain(k);
}

void SavePrompt(Kavelo& k) {
  if (RunPrompt(k, kSaveTitle))
    if (const uint16_t error = WriteCustomization(k, k.opt.EditPath, k.opt.IncludeRemovals))
      ShowFailure(k, "Save failed", error);
  RedrawMain(k);
}

}  // namespace kavelo

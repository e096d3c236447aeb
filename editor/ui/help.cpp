/*
 * Writes one help text to two places: the console, after which the program ends, and a view inside
 * the main window. Both routes go through WriteHelpText and then PagedLine, with the state in
 * k.pager telling them apart. The run mode chooses which entries appear, so the options must have
 * been read before any of this is called.
 */
#include "editor/ui/help.h"

#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/pager.h"
#include "editor/ui/text_view.h"

namespace kavelo {

namespace {

struct Entry {
  const char* key;
  const char* text;
};

void items(Kavelo& k, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) HelpItem(k, e.key, e.text);
}

bool managerMode(const Kavelo& k) { return k.opt.RunMode == Manager; }
bool editsChanges(const Kavelo& k) { return k.opt.RunMode == Manager || k.opt.RunMode == Installer; }

}  // namespace

void HelpItem(Kavelo& k, const ShortStr& Key, ShortStr T) {
  ShortStr key = Key;
  while (!T.empty()) {
    // The prefix takes 4 + 16 + 1 = 21 columns, so an 80-column window leaves 58 for text and its
    // last column free. PieceLength has to return at least 1 here, or the loop would never empty
    // T.
    int n = PieceLength(T, WindowWidth(k.tk) - 22);
    ShortStr piece = T.left(n);
    T.erase(1, n);
    PagedLine(k, ShortStr("    ") + PadRight(key, 16) + " " + piece);
    // Later pieces get a blank key column, which lines them up under the first.
    key = "";
  }
}

void WriteHelpAbout(Kavelo& k) {
  PagedLine(k, "");
  PagedLine(k,
            "KAVELO provides an easy-to-use text user interface to the VOLKIT package manager command-line utility.");
  PagedLine(k, "");
}

void WriteHelpUsage(Kavelo& k) {
  if (k.opt.RunMode == Installer) return;
  PagedLine(k, "usage: " + ProgramBaseName(k.svc) + " [options]");
  PagedLine(k, "");
  items(k, {{"/HELP,/?", "Show this help screen."},
            {"/[NO]FILES", "[DO NOT] Show file list in package description."},
            {"/[NO]UPDATE", "[DO NOT] Automatically select updatable packages."}});
  PagedLine(k, "");
  items(k, {{"/LISTS", "Create package list files for use with ZEL build utility."},
            {"/CONFIG", "Reconfigure ZEL installer BASE and ALL package lists."}});
  PagedLine(k, "");
}

void WriteHelpKeys(Kavelo& k) {
  PagedLine(k, "User interface keyboard commands:");
  PagedLine(k, "");
  items(k, {{"SPACE,ENTER", "Toggle selection."},
            {"TAB,LEFT,RIGHT", "Change what section or button has focus."},
            {"UP,DOWN", "Move focus up or down an item, also Page Up/Down."},
            {"ESC", "Quit without making or saving changes."}});
  // A paged run leaves this blank line out.
  if (!k.pager.PagerPaged) PagedLine(k, "");
  HelpItem(k, "h,H,F1", "Display help screen.");
  PagedLine(k, "");
  // These conditions mirror the ones in ActOnKey, so a key is listed just where it works; change
  // both together.
  if (managerMode(k)) {
    items(k, {{"u", "Toggle the status of all updatable packages in group."},
              {"U", "Toggle the status of all updatable packages."}});
    PagedLine(k, "");
  }
  if (editsChanges(k)) HelpItem(k, "v,V", "View pending changes.");
  HelpItem(k, "c,C", "Clear all pending changes.");
  PagedLine(k, "");
  if (editsChanges(k)) {
    items(k, {{"w,W", "Write a package list customization file that contains changes."},
              {"r,R", "Read a package list customization file and apply changes."}});
    PagedLine(k, "");
  }
}

void WriteHelpText(Kavelo& k) {
  WriteHelpAbout(k);
  WriteHelpUsage(k);
  WriteHelpKeys(k);
}

void ShowHelpAndExit(Kavelo& k) {
  ResetPager(k);
  k.pager.PagerLine = 1;
  // Must be set before the text is written, because WriteHelpKeys reads it.
  k.pager.PagerPaged = true;
  PagedLine(k, "Tesselva (KAVELO), version 0.9.7");
  WriteHelpText(k);
  Halt(k.m, 0);
}

void HelpView(Kavelo& k) {
  OpenTextView(k);
  do {
    // Each pass writes the whole text again from its first line, so the line count restarts as
    // well.
    k.pager.PagerLine = 0;
    k.tk.TextAttr = k.theme.BoxAttr;
    WriteHelpText(k);
  } while (!TextViewKey(k));
  RedrawMain(k);
}

}  // namespace kavelo

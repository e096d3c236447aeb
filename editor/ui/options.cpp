/*
 * Turns the DOS command tail into the editor's options. Defaults for Manager mode are set first,
 * then the words are applied from left to right, so a later option overrides an earlier one. Help
 * or an unknown word stops the reading at once, and the result tells EditorMain which of the three
 * outcomes it got.
 */
#include "editor/ui/options.h"

#include "editor/kavelo.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

namespace {

// The command tail at PSP:80h: a count byte and the characters, at most 127 of them.
ShortStr commandTail(Kavelo& k) {
  pc::Memory& mem = k.m.mem();
  // The cap keeps the reads within the PSP, whose last byte is at FFh.
  int count = std::min<int>(mem.rb(pc::FarPtr(k.svc.Psp, 0x80)), 0x7F);
  ShortStr tail;
  for (int i = 0; i < count; ++i) {
    char c = char(mem.rb(pc::FarPtr(k.svc.Psp, uint16_t(0x81 + i))));
    if (c == '\r') break;
    tail += c;
  }
  return tail;
}

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of the tail from position `pos` on; "" when none is left.
ShortStr nextWord(const ShortStr& tail, int& pos) {
  while (pos <= tail.length() && isSeparator(tail.at(pos))) ++pos;
  int start = pos;
  while (pos <= tail.length() && !isSeparator(tail.at(pos))) ++pos;
  // Positions count from 1: for " /LISTS /UPDATE" start is 2 and pos stops at 8, giving the 6
  // characters of "/LISTS".
  return tail.copy(start, pos - start);
}

// Turns the file list back on, so /NOFILES has an effect only when it follows the mode option.
void setMode(EditorOptions& o, RunMode mode, const char* marks) {
  o.RunMode = mode;
  o.ShowFiles = true;
  o.StateMarks = marks;
}

}  // namespace

CommandLine ReadCommandLine(Kavelo& k) {
  EditorOptions& o = k.opt;
  ShortStr tail = commandTail(k);

  o.EditPath = AddBackslash(ExpandPath(k.svc, "")) + "PACKAGES.LST";
  o.IncludeRemovals = false;

  if (DirExists(k.svc, "ZEL\\SETTINGS\\"))
    o.SettingsDir = "ZEL\\SETTINGS\\";
  else if (DirExists(k.svc, "\\ZEL\\SETTINGS\\"))
    o.SettingsDir = "\\ZEL\\SETTINGS\\";
  else
    o.SettingsDir = ShortStr();

  setMode(o, Manager, kPackageMarks);
  o.AutoUpdate = false;

  int pos = 1;
  for (ShortStr arg = nextWord(tail, pos); !arg.empty(); arg = nextWord(tail, pos)) {
    // Matching ignores case, while arg keeps the user's spelling for the error message.
    ShortStr name = UpperCase(arg);
    if (name == "/HELP" || name == "/?") return {HelpRequested, {}};
    if (name == "/LISTS") {
      setMode(o, Lists, kListMarks);
    } else if (name == "/CONFIG") {
      setMode(o, Config, kListMarks);
      o.SettingsDir = DirExists(k.svc, "\\VARNOK\\SETUP\\") ? ShortStr("\\VARNOK\\SETUP\\") : ShortStr();
    } else if (name == "/ZEL") {
      setMode(o, Installer, kPackageMarks);
      // Cancels an earlier /UPDATE; one that comes after /ZEL still counts.
      o.AutoUpdate = false;
    } else if (name == "/NOFILES") {
      o.ShowFiles = false;
    } else if (name == "/FILES") {
      o.ShowFiles = true;
    } else if (name == "/NOUPDATE") {
      o.AutoUpdate = false;
    } else if (name == "/UPDATE") {
      o.AutoUpdate = true;
    } else {
      return {BadArgument, arg};
    }
  }

  o.UpdateToggle = false;
  return {OptionsRead, {}};
}

}  // namespace kavelo

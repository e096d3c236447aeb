// IF, GOTO, CALL, FOR and SHIFT.
#include <cctype>

#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

// Reads the text up to the next blank (or `stop`) from `text` at `at`, blanks before it skipped.
std::string nextWord(std::string_view text, size_t& at, std::string_view stop = {}) {
  while (at < text.size() && isBlank(text[at])) ++at;
  // On return `at` rests on the blank or stop character that ended the word, so the caller can
  // look at it. The word is empty at the end of the text or when a stop character comes first.
  size_t start = at;
  while (at < text.size() && !isBlank(text[at]) && stop.find(text[at]) == std::string_view::npos) ++at;
  return std::string(text.substr(start, at - start));
}

bool isDelimiter(char c) { return isBlank(c) || c == ',' || c == ';' || c == '='; }

// A FOR item with wildcards: the files it finds, with the directory as it was typed.
std::vector<std::string> forItems(Shell& sh, const std::string& item) {
  // An item without wildcards is passed on as it stands, whether or not such a file exists.
  if (item.find_first_of("*?") == std::string::npos) return {item};
  size_t cut = item.find_last_of("\\:");
  std::string dir = cut == std::string::npos ? std::string() : item.substr(0, cut + 1);
  std::vector<std::string> out;
  for (auto e = sh.dos.findFirst(item, 0); e; e = sh.dos.findNext())
    if (!(e->attributes & dosattr::kDevice)) out.push_back(dir + e->name);
  return out;
}

}  // namespace

void commandIf(Shell& sh, std::string_view tail) {
  size_t at = 0;
  // Stopping at "=" lets "A==B" split without blanks: the word is "A" and `at` rests on the first
  // "=".
  std::string word = nextWord(tail, at, "=");
  bool negate = upperCase(word) == "NOT";
  if (negate) word = nextWord(tail, at, "=");
  bool holds = false;
  std::string keyword = upperCase(word);
  if (keyword == "ERRORLEVEL" || keyword == "EXIST") {
    std::string operand = nextWord(tail, at);
    if (operand.empty()) return fail(sh, msg::kSyntaxError);
    if (keyword == "ERRORLEVEL") {
      // Digits only, and five at most, keep stoi from throwing; the largest operand is 99999.
      if (operand.find_first_not_of("0123456789") != std::string::npos || operand.size() > 5)
        return fail(sh, msg::kSyntaxError);
      // True for this exit code and those above it: with an errorLevel of 2, ERRORLEVEL 1 holds.
      holds = sh.errorLevel >= std::stoi(operand);
    } else {
      holds = sh.dos.findFirst(operand, 0).ok();
    }
  } else {
    // string1==string2, blanks allowed around the "==".
    while (at < tail.size() && isBlank(tail[at])) ++at;
    if (word.empty() || tail.substr(at, 2) != "==") return fail(sh, msg::kSyntaxError);
    at += 2;
    std::string other = nextWord(tail, at);
    if (other.empty()) return fail(sh, msg::kSyntaxError);
    // Compares the strings as typed, case included; only the keywords were matched in upper case.
    holds = word == other;
  }
  std::string command = trim(tail.substr(std::min(at, tail.size())));
  if (command.empty()) return fail(sh, msg::kSyntaxError);
  // Runs the command when exactly one of the two is true: a condition that holds without NOT, or
  // one that fails with it.
  if (holds != negate) runLine(sh, command);
}

void commandGoto(Shell& sh, std::string_view tail) {
  if (!sh.inBatch()) return;
  size_t at = 0;
  std::string label = nextWord(tail, at);
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  size_t end = 0;
  while (end < label.size() && !isDelimiter(label[end]) && label[end] != '+') ++end;
  // The label ends at the first delimiter or "+", so ":END;X" looks for END.
  label.resize(end);
  BatchFile& batch = sh.batches.back();
  // An empty label counts as not found, without a search of the file.
  auto found = label.empty() ? dosrt::DosResult<std::optional<uint32_t>>(std::optional<uint32_t>())
                             : findLabel(sh.dos, batch, label);
  // A new number is taken before the result is known, so a jump back to the same offset still
  // counts as a move.
  batch.turn = ++sh.turns;
  if (found && *found) {
    batch.offset = **found;
    return;
  }
  // The result has two layers: an error means the batch file could not be read, an empty value
  // that the label is not in it. Either one ends the batch.
  fail(sh, found ? msg::kLabelNotFound : msg::kBatchMissing);
  // ECHO must be restored before the pop, because `batch` refers to the element that pop_back
  // destroys.
  sh.echo = batch.echoBefore;
  sh.batches.pop_back();
}

void commandCall(Shell& sh, std::string_view tail) { runCall(sh, tail); }

void commandFor(Shell& sh, std::string_view tail) {
  if (sh.inFor) return fail(sh, msg::kForNested);
  size_t at = 0;
  while (at < tail.size() && isBlank(tail[at])) ++at;
  // The variable is a single character after "%". The length check comes first so that tail[at +
  // 1] exists.
  if (at + 1 >= tail.size() || tail[at] != '%' || isDelimiter(tail[at + 1])) return fail(sh, msg::kSyntaxError);
  std::string var = std::string("%") + tail[at + 1];
  at += 2;
  if (at < tail.size() && !isBlank(tail[at])) return fail(sh, msg::kSyntaxError);
  // Stopping at "(" accepts "IN(" written without a blank.
  if (upperCase(nextWord(tail, at, "(")) != "IN") return fail(sh, msg::kSyntaxError);
  while (at < tail.size() && isBlank(tail[at])) ++at;
  size_t close = tail.find(')', at);
  if (at >= tail.size() || tail[at] != '(' || close == std::string_view::npos) return fail(sh, msg::kSyntaxError);
  std::string_view set = tail.substr(at + 1, close - at - 1);
  at = close + 1;
  if (upperCase(nextWord(tail, at)) != "DO") return fail(sh, msg::kSyntaxError);
  std::string command = trim(tail.substr(std::min(at, tail.size())));
  if (command.empty()) return fail(sh, msg::kSyntaxError);

  // The whole set is expanded before the first run, so files the command creates do not join the
  // list, and searches it makes cannot disturb findNext.
  std::vector<std::string> items;
  for (size_t i = 0; i < set.size();) {
    if (isDelimiter(set[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < set.size() && !isDelimiter(set[i])) ++i;
    for (std::string& item : forItems(sh, std::string(set.substr(start, i - start)))) items.push_back(std::move(item));
  }
  sh.inFor = true;
  // Clears the flag on every way out, also when runLine throws Interrupted; otherwise each later
  // FOR would be refused as nested.
  struct Leave {
    Shell& sh;
    ~Leave() { sh.inFor = false; }
  } leave{sh};
  BatchMark mark = batchMark(sh);
  for (const std::string& item : items) {
    std::string line;
    for (size_t i = 0; i < command.size();) {
      // Replaces the variable wherever it stands, matching case: with %F and the item X.TXT, "COPY
      // %F A:" becomes "COPY X.TXT A:". The inserted text is not scanned again.
      if (command.compare(i, var.size(), var) == 0) {
        line += item;
        i += var.size();
      } else {
        line.push_back(command[i++]);
      }
    }
    runLine(sh, line);
    // Once the command has moved the batch, for example by GOTO, the remaining items are dropped.
    if (batchMoved(sh, mark)) break;
  }
}

void commandShift(Shell& sh, std::string_view) {
  if (!sh.inBatch()) return;
  auto& args = sh.batches.back().args;
  // Dropping %0 moves every argument down one place, so the old %1 becomes %0.
  if (!args.empty()) args.erase(args.begin());
}

}  // namespace pc::shell

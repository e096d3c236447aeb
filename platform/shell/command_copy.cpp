// COPY: files to a file, a directory or a device, several at once by wildcards, or joined with
// "+" into one. /A copies text (a source up to its end-of-file byte, a destination with one
// added), /B bytes; a switch holds for the file before it and those after it. Joined files
// are text unless /B says otherwise. At the prompt an existing destination is replaced only
// when the user agrees (or /Y, or /Y in COPYCMD).
#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

constexpr char kEndOfFile = 0x1A;

struct CopyName {
  std::string name;
  char mode = 0;  // 'A', 'B', or 0 for the default
};

struct CopyRequest {
  std::vector<CopyName> sources;  // joined by "+"
  std::optional<CopyName> destination;
  std::optional<bool> confirm;  // /-Y, /Y
};

// The tail's names, "+" and switches.
std::optional<CopyRequest> parseRequest(Shell& sh, std::string_view tail) {
  struct Token {
    enum Kind { Name, Plus, Switch } kind;
    std::string text;
  };
  std::vector<Token> tokens;
  for (size_t i = 0; i < tail.size();) {
    char c = tail[i];
    if (isBlank(c) || c == ',' || c == ';') {
      ++i;
    } else if (c == '+') {
      tokens.push_back({Token::Plus, "+"});
      ++i;
    } else {
      size_t start = i++;
      while (i < tail.size() && !isBlank(tail[i]) && tail[i] != '+' && tail[i] != '/' && tail[i] != ',' &&
             tail[i] != ';')
        ++i;
      std::string text(tail.substr(start, i - start));
      tokens.push_back({c == '/' ? Token::Switch : Token::Name, c == '/' ? upperCase(text) : text});
    }
  }
  CopyRequest req;
  char mode = 0;
  CopyName* last = nullptr;
  bool joined = false;
  for (const Token& t : tokens) {
    if (t.kind == Token::Plus) {
      joined = true;
      continue;
    }
    if (t.kind == Token::Switch) {
      if (t.text == "/A" || t.text == "/B") {
        mode = t.text[1];
        if (last) last->mode = mode;
      } else if (t.text == "/Y") {
        req.confirm = false;
      } else if (t.text == "/-Y") {
        req.confirm = true;
      } else if (t.text != "/V") {
        fail(sh, msg::withName(msg::kInvalidSwitch, t.text));
        return std::nullopt;
      }
      continue;
    }
    if (req.sources.empty() || (joined && !req.destination)) {
      req.sources.push_back({t.text, mode});
      last = &req.sources.back();
    } else if (!req.destination) {
      req.destination = CopyName{t.text, mode};
      last = &*req.destination;
    } else {
      fail(sh, msg::withName(msg::kTooManyParameters, t.text));
      return std::nullopt;
    }
    joined = false;
  }
  if (req.sources.empty()) {
    fail(sh, msg::kRequiredParameterMissing);
    return std::nullopt;
  }
  return req;
}

bool hasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The directory part of a path as typed, with its "\" ("C:\DOCS\", "C:", "").
std::string directoryPart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

// The files a source names: its matches (their names as listed, from the directory as typed),
// or the device it is.
struct Source {
  std::string path;
  bool device = false;
};
std::vector<Source> expand(Shell& sh, const std::string& given) {
  std::string pattern = upperCase(given);
  if (!hasWildcards(pattern) && sh.dos.isDirectory(pattern)) pattern = joinPath(pattern, "*.*");
  std::vector<Source> out;
  std::string dir = directoryPart(pattern);
  for (auto e = sh.dos.findFirst(pattern, 0); e; e = sh.dos.findNext()) {
    if (e->attributes & dosattr::kDevice) {
      out.push_back({pattern, true});
      break;
    }
    out.push_back({dir + e->name, false});
  }
  return out;
}

class Copier {
 public:
  Copier(Shell& sh, const CopyRequest& req) : sh_(sh), req_(req) {
    std::string cmd = upperCase(variable(sh, "COPYCMD").value_or(""));
    bool askByDefault = !sh.inBatch() && cmd.find("/Y") == std::string::npos;
    if (cmd.find("/-Y") != std::string::npos) askByDefault = true;
    confirm_ = req.confirm.value_or(askByDefault);
  }

  void run() {
    const CopyName& first = req_.sources[0];
    std::vector<Source> firstFiles = expand(sh_, first.name);
    if (firstFiles.empty()) {
      fail(sh_, msg::withName(msg::kFileNotFound, upperCase(first.name)));
      return report();
    }
    std::string dest = req_.destination ? upperCase(req_.destination->name) : std::string();
    bool destDirectory = !req_.destination || dest.back() == '\\' || dest.back() == ':' ||
                         (!hasWildcards(dest) && sh_.dos.isDirectory(dest));
    // Many files (a wildcard, a directory) into one file name are joined, as "+" joins them.
    bool many = hasWildcards(first.name) || firstFiles.size() > 1;
    bool joining = req_.sources.size() > 1 || (many && !destDirectory && !hasWildcards(dest));
    if (joining)
      join(firstFiles, dest);
    else
      each(firstFiles, dest, destDirectory, many);
    report();
  }

 private:
  void report() {
    std::string count = std::to_string(copied_);
    say(sh_, std::string(9 - std::min<size_t>(9, count.size()), ' ') + count + " " + std::string(msg::kFilesCopied));
  }

  std::string trueName(const std::string& path) { return sh_.dos.trueName(path).value_or(upperCase(path)); }

  // Each source to its own destination.
  void each(const std::vector<Source>& files, const std::string& dest, bool destDirectory, bool list) {
    char srcMode = req_.sources[0].mode ? req_.sources[0].mode : 'B';
    char dstMode = req_.destination && req_.destination->mode ? req_.destination->mode : 'B';
    for (const Source& f : files) {
      std::string name = f.path.substr(f.path.find_last_of("\\:") + 1);
      std::string target =
          destDirectory
              ? joinPath(dest.empty() ? std::string() : dest, name)
              : (hasWildcards(dest)
                     ? joinPath(directoryPart(dest), applyNameTemplate(name, dest.substr(directoryPart(dest).size())))
                     : dest);
      if (list) say(sh_, f.path);
      if (!f.device && trueName(f.path) == trueName(target)) {
        fail(sh_, msg::kCopyOntoItself);
        return;
      }
      if (!mayReplace(target)) continue;
      auto out = createDestination(target);
      if (!out) return;
      dosrt::OpenHandle dst(sh_.dos, *out);
      auto in = sh_.dos.open(f.path, dosrt::kRead);
      if (!in) return fail(sh_, msg::withName(msg::kFileNotFound, f.path));
      dosrt::OpenHandle src(sh_.dos, *in);
      if (!transfer(src.get(), dst.get(), f.device ? 'A' : srcMode)) return abandon(std::move(dst), target);
      if (dstMode == 'A' && !endOfFile(dst.get())) return abandon(std::move(dst), target);
      if (auto stamp = sh_.dos.fileStamp(src.get()); stamp && !f.device) sh_.dos.setFileStamp(dst.get(), *stamp);
      ++copied_;
    }
  }

  // Every source, in order, into one destination (the first source when none is named).
  void join(const std::vector<Source>& firstFiles, std::string dest) {
    std::vector<std::pair<Source, char>> all;
    for (size_t i = 0; i < req_.sources.size(); ++i) {
      char mode = req_.sources[i].mode ? req_.sources[i].mode : 'A';
      std::vector<Source> files = i == 0 ? firstFiles : expand(sh_, req_.sources[i].name);
      for (Source& f : files) all.emplace_back(std::move(f), mode);
    }
    if (dest.empty()) dest = all[0].first.path;
    std::string destTrue = trueName(dest);
    bool appending = !all[0].first.device && trueName(all[0].first.path) == destTrue;
    char dstMode = req_.destination && req_.destination->mode ? req_.destination->mode : 'A';
    dosrt::OpenHandle dst;
    if (appending) {
      auto out = sh_.dos.open(dest, dosrt::kReadWrite);
      if (!out) return fail(sh_, msg::kFileCreationError);
      dst = dosrt::OpenHandle(sh_.dos, *out);
      toEnd(dst.get(), all[0].second == 'A');
    } else {
      auto out = createDestination(dest);
      if (!out) return;
      dst = dosrt::OpenHandle(sh_.dos, *out);
    }
    for (size_t i = 0; i < all.size(); ++i) {
      const auto& [f, mode] = all[i];
      say(sh_, f.path);
      if (i == 0 && appending) continue;
      if (!f.device && trueName(f.path) == destTrue) {
        say(sh_, msg::kContentLost);
        continue;
      }
      auto in = sh_.dos.open(f.path, dosrt::kRead);
      if (!in) continue;
      dosrt::OpenHandle src(sh_.dos, *in);
      if (!transfer(src.get(), dst.get(), f.device ? 'A' : mode)) return abandon(std::move(dst), dest);
    }
    if (dstMode == 'A' && !endOfFile(dst.get())) return abandon(std::move(dst), dest);
    copied_ = 1;
  }

  // At the prompt, "Overwrite X (Yes/No/All)?" for a file that is there.
  bool mayReplace(const std::string& target) {
    if (!confirm_ || all_) return true;
    auto there = sh_.dos.findFirst(target, 0);
    if (!there || (there->attributes & dosattr::kDevice)) return true;  // nothing there, or a device
    char answer =
        askKey(sh_, std::string(msg::kOverwrite) + trueName(target) + std::string(msg::kOverwriteChoice), "YNA");
    if (answer == 'A') all_ = true;
    return answer != 'N';
  }

  std::optional<uint16_t> createDestination(const std::string& path) {
    auto out = sh_.dos.create(path);
    if (out) return *out;
    fail(sh_, out.error() == doserr::kAccessDenied   ? msg::kAccessDenied
              : out.error() == doserr::kPathNotFound ? msg::kInvalidDirectory
                                                     : msg::kFileCreationError);
    return std::nullopt;
  }

  // The source's bytes (text: up to its end-of-file byte) onto the destination.
  bool transfer(uint16_t from, uint16_t to, char mode) {
    for (;;) {
      auto piece = sh_.dos.readPiece(from);
      if (!piece || piece->empty()) return true;
      size_t n = piece->size();
      bool end = false;
      if (mode == 'A') {
        size_t eof = piece->find(kEndOfFile);
        if (eof != std::string_view::npos) n = eof, end = true;
      }
      if (n) {
        auto put = sh_.dos.write(to, sh_.dos.transfer(), uint16_t(n));
        if (!put || *put != n) {
          say(sh_, msg::kInsufficientDiskSpace);
          return false;
        }
      }
      if (end) return true;
    }
  }

  bool endOfFile(uint16_t to) {
    if (sh_.dos.write(to, std::string_view(&kEndOfFile, 1))) return true;
    say(sh_, msg::kInsufficientDiskSpace);
    return false;
  }

  // The end of a file to append to: over its end-of-file byte when it is text.
  void toEnd(uint16_t handle, bool text) {
    auto size = sh_.dos.seek(handle, 0, dosrt::Origin::End);
    if (!text || !size || *size == 0) return;
    sh_.dos.seek(handle, -1, dosrt::Origin::End);
    auto got = sh_.dos.read(handle, sh_.dos.transfer(), 1);
    bool eof = got && *got == 1 && sh_.dos.machine().mem().rb(sh_.dos.transfer()) == uint8_t(kEndOfFile);
    sh_.dos.seek(handle, eof ? -1 : 0, dosrt::Origin::End);
  }

  // A destination that could not be written in full goes.
  void abandon(dosrt::OpenHandle dst, const std::string& path) {
    dst.reset();
    sh_.dos.remove(path);
    sh_.status = 1;
  }

  Shell& sh_;
  const CopyRequest& req_;
  bool confirm_ = false;
  bool all_ = false;
  int copied_ = 0;
};

}  // namespace

void commandCopy(Shell& sh, std::string_view tail) {
  std::optional<CopyRequest> req = parseRequest(sh, tail);
  if (!req) return;
  Copier(sh, *req).run();
}

}  // namespace pc::shell

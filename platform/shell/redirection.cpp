/*
 * Points standard handles 0 and 1 at files while a Redirection lives and puts them back when it
 * goes. apply opens or creates the files and passes each to use, which does the switch.
 * runPipeline holds one Redirection per part around the run callback and runs the parts one after
 * another, joined by temporary files.
 */
#include "platform/shell/redirection.h"

#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {
constexpr char kEndOfFile = 0x1A;

// ">>": the end of the file, or the end-of-file byte that closes a text there, which the new
// text overwrites.
void toAppendPosition(dosrt::Runtime& dos, uint16_t handle) {
  // A device has no end to seek, so its position is left alone, as it is when the query fails.
  if (auto info = dos.deviceInfo(handle); !info || (*info & dosinfo::kDevice)) return;
  auto size = dos.seek(handle, 0, dosrt::Origin::End);
  if (!size || *size == 0) return;
  dos.seek(handle, -1, dosrt::Origin::End);
  auto last = dos.read(handle, dos.transfer(), 1);
  bool eof = last && *last == 1 && dos.machine().mem().rb(dos.transfer()) == kEndOfFile;
  // In a 100-byte file this gives position 99 when the last byte is 1Ah, else 100.
  dos.seek(handle, eof ? -1 : 0, dosrt::Origin::End);
}
}  // namespace

Redirection::~Redirection() {
  for (uint16_t standard = 0; standard < 2; ++standard) {
    if (!saved_[standard]) continue;
    // Forcing the duplicate back also closes the file there, so this comes before the duplicate is
    // closed.
    sh_.dos.forceDuplicate(*saved_[standard], standard);
    sh_.dos.close(*saved_[standard]);
  }
}

bool Redirection::use(uint16_t handle, uint16_t standard) {
  dosrt::OpenHandle file(sh_.dos, handle);
  // Saved once per handle: a second save would keep the redirected file instead of the original.
  if (!saved_[standard]) {
    auto saved = sh_.dos.duplicate(standard);
    if (!saved) {
      fail(sh_, msg::kFileCreationError);
      return false;
    }
    saved_[standard] = *saved;
  }
  if (!sh_.dos.forceDuplicate(handle, standard)) {
    fail(sh_, msg::kFileCreationError);
    return false;
  }
  return true;
}

bool Redirection::apply(const Redirections& r) {
  dosrt::Runtime& dos = sh_.dos;
  if (!r.input.empty()) {
    auto in = dos.open(r.input, dosrt::kRead);
    if (!in) {
      fail(sh_, msg::kFileNotFound);
      return false;
    }
    if (!use(*in, 0)) return false;
  }
  if (!r.output.empty()) {
    // Starting as a failure sends ">" straight to create, and ">>" too when the open fails.
    dosrt::DosResult<uint16_t> out = failure(doserr::kFileNotFound);
    if (r.append) {
      out = dos.open(r.output, dosrt::kReadWrite);
      if (out) toAppendPosition(dos, *out);
    }
    if (!out) out = dos.create(r.output);
    if (!out) {
      fail(sh_, msg::kFileCreationError);
      return false;
    }
    if (!use(*out, 1)) return false;
  }
  return true;
}

namespace {
// The pipe's temporary files, removed however the pipeline ends.
struct PipeFiles {
  dosrt::Runtime& dos;
  std::vector<std::string> paths;
  ~PipeFiles() {
    for (const std::string& p : paths) dos.remove(p);
  }
};

std::string pipeDirectory(Shell& sh) {
  if (auto temp = variable(sh, "TEMP"); temp && !temp->empty() && sh.dos.isDirectory(*temp)) return *temp;
  // Drives count from 0: 2 gives "C:\".
  return std::string(1, char('A' + sh.dos.currentDrive())) + ":\\";
}
}  // namespace

void runPipeline(Shell& sh, const std::vector<std::string>& parts, const std::function<void(std::string_view)>& run) {
  // Declared outside the loop, so the files are removed after the handles on them are released.
  PipeFiles files{sh.dos, {}};
  BatchMark mark = batchMark(sh);
  std::string dir = pipeDirectory(sh);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Ends with each turn, closing this part's output before the next part opens it.
    Redirection pipe(sh);
    if (i > 0) {
      auto in = sh.dos.open(files.paths.back(), dosrt::kRead);
      if (!in) return fail(sh, msg::kFileNotFound);
      if (!pipe.use(*in, 0)) return;
    }
    if (i + 1 < parts.size()) {
      auto out = sh.dos.createTemporary(dir);
      if (!out) return fail(sh, msg::kFileCreationError);
      // Listed before use, so a failure there still removes it.
      files.paths.push_back(out->path);
      if (!pipe.use(out->handle, 1)) return;
    }
    run(parts[i]);
    if (batchMoved(sh, mark)) return;
  }
}

}  // namespace pc::shell

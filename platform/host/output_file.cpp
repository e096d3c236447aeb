/*
 * Writes a host file through a temporary one that commit() renames over the target. create()
 * chooses between that and writing straight to a device or a pipe, where temporary_ stays false.
 * While temporary_ is set the destructor deletes the temporary file, so an early return or a
 * failed commit leaves the old file as it was.
 */
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

std::string lastError() { return std::strerror(errno); }

// The mode a file made with open(2) would get: 0666 less the umask.
mode_t newFileMode() {
  // umask() tells the mask only by setting a new one, so the old one is put back at once; 022
  // gives mode 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Result<std::unique_ptr<OutputFile>, std::string> OutputFile::create(const std::string& path, bool streaming) {
  std::unique_ptr<OutputFile> f(new OutputFile);
  f->path_ = path;
  struct stat st {};
  if (path.empty() || path.back() == '/') return failure(std::string("Is a directory"));
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return failure(std::string("Is a directory"));
    f->writePath_ = path;  // a device or a pipe: nothing to replace
    if (::access(path.c_str(), W_OK) != 0) return failure(lastError());
    if (streaming && !(f->stream_ = std::fopen(path.c_str(), "wb"))) return failure(lastError());
    return f;
  }
  // A symbolic link keeps leading to the file, which is what gets replaced.
  f->target_ = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      f->target_ = real;
      std::free(real);
    }
  }
  size_t slash = f->target_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : f->target_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? f->target_ : f->target_.substr(slash + 1);
  // In the target's own directory, as rename() cannot cross file systems: out/a.mid is written as
  // out/.a.mid.XXXXXX, with the X's filled in by mkostemp.
  std::string temp = dir + "." + name + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure(lastError());
  f->writePath_ = temp;
  f->temporary_ = true;
  // mkostemp makes the file private to its owner, hence the fchmod. Once fdopen succeeds the
  // stream owns fd; until then it must be closed here.
  if (::fchmod(fd, newFileMode()) != 0 || !(f->stream_ = ::fdopen(fd, "wb"))) {
    std::string why = lastError();
    if (!f->stream_) ::close(fd);
    return failure(why);
  }
  return f;
}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
  if (temporary_) ::unlink(writePath_.c_str());
}

std::string OutputFile::writeWhole(std::string_view data) {
  if (!stream_ && !(stream_ = std::fopen(writePath_.c_str(), "wb"))) return lastError();
  errno = 0;
  if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) return errno ? lastError() : "write error";
  return commit();
}

std::string OutputFile::commit() {
  if (stream_) {
    errno = 0;
    // ferror also catches an earlier failed write through stream() that its writer did not report.
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    std::string why = ok ? "" : errno ? lastError() : "write error";
    // The stream is gone even when fclose fails, so stream_ is cleared either way.
    if (std::fclose(stream_) != 0 && ok) why = lastError(), ok = false;
    stream_ = nullptr;
    if (!ok) return why;
  }
  if (temporary_) {
    if (::rename(writePath_.c_str(), target_.c_str()) != 0) return lastError();
    temporary_ = false;
  }
  return "";
}

}  // namespace pc

// A disk that fills, for a test without privileges: while it lives, no host file this process
// writes may grow past `bytes` (RLIMIT_FSIZE), so that a write reaching the limit is cut there
// and one beyond it fails with EFBIG, as writes on a full disk are cut and fail with ENOSPC.
// SIGXFSZ, which the host sends with the refusal, is ignored meanwhile.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace ordane::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

}  // namespace ordane::test

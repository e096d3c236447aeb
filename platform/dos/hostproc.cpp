#include "platform/dos/hostproc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/unique_fd.h"

extern char** environ;

namespace pc::hostproc {

bool isExecutable(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(file.c_str(), X_OK) == 0;
}

std::vector<std::string> splitWords(std::string_view tail) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

namespace {

struct Pipe {
  UniqueFd readEnd, writeEnd;
  bool open() {
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) return false;
    readEnd.reset(fd[0]);
    writeEnd.reset(fd[1]);
    return true;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
};

// Turns lone LF into CR LF across reads.
class LineEnds {
 public:
  std::string convert(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    for (char c : in) {
      if (c == '\n' && last_ != '\r') out.push_back('\r');
      out.push_back(c);
      last_ = c;
    }
    return out;
  }

 private:
  char last_ = 0;
};

}  // namespace

Result<int, std::string> run(const std::filesystem::path& file, const std::vector<std::string>& args,
                             const std::filesystem::path& workingDirectory,
                             const std::function<void(std::string_view)>& output) {
  Pipe pipe;
  if (!pipe.open()) return failure(std::string("no pipe: ") + std::strerror(errno));
  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.a, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.a, pipe.writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions.a, pipe.writeEnd.get(), 2);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions.a, workingDirectory.c_str());

  std::string path = file.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int e = posix_spawn(&pid, path.c_str(), &actions.a, nullptr, argv.data(), environ); e != 0)
    return failure("cannot start " + path + ": " + std::strerror(e));
  pipe.writeEnd.reset();

  LineEnds ends;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(pipe.readEnd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output) output(ends.convert(std::string_view(buf, size_t(n))));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return failure(std::string("lost the process: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return failure(std::string("the process neither exited nor was killed"));
}

}  // namespace pc::hostproc

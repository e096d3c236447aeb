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
  UniqueFd fd(::open(file.c_str(), O_PATH | O_CLOEXEC));
  return fd.valid() && isExecutable(fd.get());
}

bool isExecutable(int file) {
  struct stat st {};
  // Directories must be ruled out first, since execute permission on them means search.
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0111)) return false;
  if (::faccessat(file, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0) return true;
  // These two errors mean the descriptor form of the check is not supported, not that access is
  // denied; the same file is then asked about through its /proc entry. Other errors count as no.
  return errno == EINVAL || errno == ENOSYS ? ::access(("/proc/self/fd/" + std::to_string(file)).c_str(), X_OK) == 0
                                            : false;
}

bool isHostFormat(int file) {
  UniqueFd readable(::open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!readable.valid()) return false;
  char head[4] = {};
  ssize_t n = ::pread(readable.get(), head, sizeof head, 0);
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

std::vector<std::string> splitWords(std::string_view tail) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      // Empty words are never stored, so "  a  b " gives just "a" and "b".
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

// Both ends are close-on-exec: the child keeps only the copies made by dup2, which do not inherit
// that flag.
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
      // last_ survives between calls, so a CR at the end of one read and an LF at the start of the
      // next stay one line end.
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
  UniqueFd fd(::open(file.c_str(), O_PATH | O_CLOEXEC));
  if (!fd.valid()) return failure("cannot start " + file.string() + ": " + std::strerror(errno));
  UniqueFd dir;
  if (!workingDirectory.empty()) {
    dir.reset(::open(workingDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return failure("cannot start " + file.string() + ": no directory " + workingDirectory.string());
  }
  return run(fd.get(), file.string(), args, dir.get(), output);
}

Result<int, std::string> run(int file, const std::string& name, const std::vector<std::string>& args,
                             int workingDirectory, const std::function<void(std::string_view)>& output, int input) {
  Pipe pipe;
  if (!pipe.open()) return failure(std::string("no pipe: ") + std::strerror(errno));
  SpawnActions actions;
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions.a, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions.a, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.a, pipe.writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions.a, pipe.writeEnd.get(), 2);
  if (workingDirectory >= 0) posix_spawn_file_actions_addfchdir_np(&actions.a, workingDirectory);
  // The file is run by its descriptor, which stays open across the exec (dup2 onto itself
  // clears close-on-exec) for a script's interpreter to read it through.
  posix_spawn_file_actions_adddup2(&actions.a, file, file);

  std::string path = "/proc/self/fd/" + std::to_string(file);
  std::string arg0 = name;
  std::vector<char*> argv;
  argv.push_back(arg0.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int e = posix_spawn(&pid, path.c_str(), &actions.a, nullptr, argv.data(), environ); e != 0)
    return failure("cannot start " + name + ": " + std::strerror(e));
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

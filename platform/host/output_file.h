// A host file that the runner writes (--dump, --dump-attrs, --shot, the MIDI files,
// --status-file): written whole or not at all. It is made under a temporary name in its own
// directory before the run, so that a name that cannot be used is found before anything runs,
// written there, and renamed into place once complete; until then the file of that name, if
// any, stays as it was, whatever ends the process. A name that is not a regular file (a
// terminal, a pipe, /dev/null) is written as it stands.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/outcome.h"

namespace pc {

class OutputFile {
 public:
  // Makes the temporary file beside `path`, or, for a name that is no regular file, checks
  // that it can be written (and opens it at once when `streaming`, for writing as the run
  // goes). What is wrong with the name when it cannot be used.
  static Result<std::unique_ptr<OutputFile>, std::string> create(const std::string& path, bool streaming = false);
  ~OutputFile();  // a file not committed leaves no trace
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Where a writer that opens files by name writes (the temporary file, or the name itself).
  const std::string& writePath() const { return writePath_; }
  // Open for writing: the temporary file, or the name itself when streaming.
  std::FILE* stream() { return stream_; }
  // Writes `data` and commits it; the error, or "".
  std::string writeWhole(std::string_view data);
  // Closes the file and puts it in place; the error ("No space left on device"), or "".
  std::string commit();

 private:
  OutputFile() = default;
  std::string path_;       // the name as given, for messages
  std::string target_;     // what the rename replaces (a symbolic link's file)
  std::string writePath_;  // the temporary name, or the name itself
  std::FILE* stream_ = nullptr;
  bool temporary_ = false;
};

}  // namespace pc

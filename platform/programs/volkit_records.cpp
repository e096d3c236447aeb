/*
 * Finds, reads, writes and renames the record files in PACKAGES. The extension alone tells a
 * record's kind, so a rename is what moves a package from one state to the next. readOwners uses
 * packagesWith to find the installed lists and turns them into a map from file to packages, which
 * otherThan then searches. It passes over damaged lines, while readRecord refuses a file that has
 * one.
 */
#include "platform/programs/volkit_records.h"

#include <algorithm>

#include "platform/programs/volkit_list.h"
#include "platform/programs/volkit_paths.h"

namespace pc::volkit {

std::string_view recordExtension(Record kind) {
  switch (kind) {
    case Record::List: return "LST";
    case Record::Draft: return "$$$";
    case Record::Installing: return "INS";
    case Record::Removing: return "REM";
  }
  return "";
}

std::string recordPath(const std::string& root, const std::string& name, Record kind) {
  return root + "PACKAGES\\" + name + "." + std::string(recordExtension(kind));
}

dosrt::DosResult<std::vector<std::string>> packagesWith(dosrt::Runtime& dos, const std::string& root, Record kind) {
  std::string pattern = recordPath(root, "*", kind);
  // A PACKAGES that DOS cannot name fails; a search that finds nothing does not.
  if (pattern.size() >= 128) return failure(doserr::kPathNotFound);
  constexpr uint16_t kFiles = dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive;
  std::vector<std::string> names;
  auto found = dos.findFirst(pattern, kFiles);
  for (; found; found = dos.findNext()) {
    // EDIT.INS gives EDIT. A file whose base could not be a package's name is passed over, so it
    // is not taken for a record.
    std::string name = found->name.substr(0, found->name.find('.'));
    if (isPackageName(name)) names.push_back(name);
  }
  // The loop ends only when found holds an error, so there is one to read here even after a good
  // search. The three codes below mean that nothing, or nothing more, was found.
  dosrt::Error why = found.error();
  if (why != doserr::kFileNotFound && why != doserr::kNoMoreFiles && why != doserr::kPathNotFound) return failure(why);
  return names;
}

std::string Owners::otherThan(const std::string& file, const std::string& except) const {
  auto it = packagesOf.find(file);
  if (it == packagesOf.end()) return {};
  for (const std::string& p : it->second)
    if (p != except) return p;
  return {};
}

Result<Owners, std::string> readOwners(dosrt::Runtime& dos, const std::string& root) {
  // Only installed lists count: the files of a package whose record is an INS or REM journal have
  // no owner through it.
  auto names = packagesWith(dos, root, Record::List);
  if (!names) return failure("cannot search " + root + "PACKAGES: " + dosrt::errorText(names.error()));
  Owners owners;
  for (const std::string& name : *names) {
    std::string path = recordPath(root, name, Record::List);
    auto bytes = dos.readBytes(path, kMaxListBytes);
    if (!bytes) return failure("cannot read " + path + ": " + dosrt::errorText(bytes.error()));
    // Line by line, so that a damaged line costs only itself.
    size_t start = 0;
    // For "A", CR, LF the slices are "A" and an empty one between CR and LF, which adds no file.
    while (start < bytes->size()) {
      size_t end = start;
      while (end < bytes->size() && (*bytes)[end] != '\r' && (*bytes)[end] != '\n') ++end;
      auto files = readList(std::span(*bytes).subspan(start, end - start));
      if (files)
        for (const std::string& f : *files) {
          std::vector<std::string>& listers = owners.packagesOf[f];
          // A list may name a file twice; its package is still entered once.
          if (std::find(listers.begin(), listers.end(), name) == listers.end()) listers.push_back(name);
        }
      start = end + 1;
    }
  }
  return owners;
}

Result<std::vector<std::string>, RecordFault> readRecord(dosrt::Runtime& dos, const std::string& path) {
  auto bytes = dos.readBytes(path, kMaxListBytes);
  if (!bytes) return failure(RecordFault{"cannot read " + path + ": " + dosrt::errorText(bytes.error()), false});
  auto files = readList(*bytes);
  if (!files) return failure(RecordFault{path + " is damaged: " + files.error(), true});
  return std::move(files.value());
}

dosrt::Status writeCommitted(dosrt::Runtime& dos, const std::string& path, std::string_view text) {
  auto handle = dos.create(path);
  if (!handle) return failure(handle.error());
  dosrt::Status written = dos.write(*handle, text);
  if (written) written = dos.commit(*handle);
  // The handle is closed even after a failed write or commit, before the file is deleted below.
  dosrt::Status closed = dos.close(*handle);
  dosrt::Status done = written ? closed : written;  // the first failure tells why
  if (!done) dos.remove(path);
  return done;
}

// A failure does not tell which name the file has: if the rename worked and the open or commit
// failed, it already has the new one. A caller that wants to go back must look.
dosrt::Status renameCommitted(dosrt::Runtime& dos, const std::string& from, const std::string& to) {
  if (dosrt::Status renamed = dos.rename(from, to); !renamed) return renamed;
  auto opened = dos.open(to, dosrt::kRead);
  if (!opened) return failure(opened.error());
  dosrt::OpenHandle file(dos, *opened);
  return dos.commit(file.get());
}

}  // namespace pc::volkit

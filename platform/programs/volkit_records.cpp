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

std::optional<std::vector<std::string>> packagesWith(DosIo& dos, const std::string& root, Record kind) {
  auto found = dos.findFiles(recordPath(root, "*", kind));
  if (!found) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& file : *found) {
    std::string name = file.substr(0, file.find('.'));
    if (isPackageName(name)) names.push_back(name);
  }
  return names;
}

std::string Owners::otherThan(const std::string& file, const std::string& except) const {
  auto it = packagesOf.find(file);
  if (it == packagesOf.end()) return {};
  for (const std::string& p : it->second)
    if (p != except) return p;
  return {};
}

Result<Owners, std::string> readOwners(DosIo& dos, const std::string& root) {
  auto names = packagesWith(dos, root, Record::List);
  if (!names) return failure("cannot search " + root + "PACKAGES: " + dosErrorText(dos.error()));
  Owners owners;
  for (const std::string& name : *names) {
    std::string path = recordPath(root, name, Record::List);
    auto bytes = dos.readFile(path, kMaxListBytes);
    if (!bytes) return failure("cannot read " + path + ": " + dosErrorText(dos.error()));
    // Line by line, so that a damaged line costs only itself.
    size_t start = 0;
    while (start < bytes->size()) {
      size_t end = start;
      while (end < bytes->size() && (*bytes)[end] != '\r' && (*bytes)[end] != '\n') ++end;
      auto files = readList(std::span(*bytes).subspan(start, end - start));
      if (files)
        for (const std::string& f : *files) {
          std::vector<std::string>& listers = owners.packagesOf[f];
          if (std::find(listers.begin(), listers.end(), name) == listers.end()) listers.push_back(name);
        }
      start = end + 1;
    }
  }
  return owners;
}

Result<std::vector<std::string>, RecordFault> readRecord(DosIo& dos, const std::string& path) {
  auto bytes = dos.readFile(path, kMaxListBytes);
  if (!bytes) return failure(RecordFault{"cannot read " + path + ": " + dosErrorText(dos.error()), false});
  auto files = readList(*bytes);
  if (!files) return failure(RecordFault{path + " is damaged: " + files.error(), true});
  return std::move(files.value());
}

bool writeCommitted(DosIo& dos, const std::string& path, std::string_view text) {
  auto handle = dos.create(path);
  if (!handle) return false;
  bool ok = dos.writeHandle(*handle, reinterpret_cast<const uint8_t*>(text.data()), text.size()) && dos.commit(*handle);
  uint16_t error = dos.error();
  ok = dos.close(*handle) && ok;
  if (!ok) {
    if (!error) error = dos.error();
    dos.deleteFile(path);
    dos.setError(error);
  }
  return ok;
}

bool renameCommitted(DosIo& dos, const std::string& from, const std::string& to) {
  if (!dos.rename(from, to)) return false;
  auto handle = dos.open(to);
  if (!handle) return false;
  bool committed = dos.commit(*handle);
  uint16_t error = dos.error();
  dos.close(*handle);
  if (!committed) dos.setError(error);
  return committed;
}

}  // namespace pc::volkit

/*
 * Reads a ZIP archive held in memory through libzip. open() takes over the bytes, listEntries()
 * maps the stored names to DOS paths and returns either the whole list or the reason for the first
 * refusal, and read() streams one entry to a callback. read() measures the data against the size
 * in the entry, so it needs an entry that listEntries() made for this archive.
 */
#include "platform/programs/volkit_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <set>

namespace pc::volkit {

namespace {

std::string zipErrorText(zip_error_t* e) { return zip_error_strerror(e); }

bool isSymbolicLink(zip_t* z, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) return false;
  // Archivers on Unix put the file mode in the upper 16 bits of the attributes, so the bits are
  // read this way only for entries marked as Unix.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace

Archive::~Archive() {
  // Closes without writing anything. This runs before bytes_ is destroyed, which libzip reads from
  // while the archive is open.
  if (zip_) zip_discard(zip_);
}

Result<std::unique_ptr<Archive>, std::string> Archive::open(std::vector<uint8_t> bytes) {
  std::unique_ptr<Archive> a(new Archive);
  a->bytes_ = std::move(bytes);
  zip_error_t e;
  zip_error_init(&e);
  // The 0 leaves ownership of the buffer with bytes_: libzip refers to it without a copy, so
  // bytes_ must stay unchanged while zip_ is open.
  zip_source_t* source = zip_source_buffer_create(a->bytes_.data(), a->bytes_.size(), 0, &e);
  if (source) {
    a->zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
    // A successful open takes over the source; after a failed one it is still ours to free.
    if (!a->zip_) zip_source_free(source);
  }
  if (!a->zip_) {
    std::string error = zipErrorText(&e);
    zip_error_fini(&e);
    return failure(std::move(error));
  }
  zip_error_fini(&e);
  return a;
}

Result<std::vector<ArchiveEntry>, std::string> Archive::listEntries() {
  std::vector<ArchiveEntry> entries;
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  std::set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    ArchiveEntry entry;
    entry.index = zip_uint64_t(i);
    const char* raw = zip_get_name(zip_, entry.index, ZIP_FL_ENC_RAW);
    if (!raw) return failure("entry " + std::to_string(i + 1) + " has no readable name");
    entry.name = raw;
    auto refuse = [&](const std::string& why) { return failure("entry \"" + printable(entry.name) + "\" " + why); };
    entry.target = packagePath(entry.name);
    if (!entry.target.error.empty()) return refuse(entry.target.error);
    zip_stat_t st;
    if (zip_stat_index(zip_, entry.index, ZIP_FL_ENC_RAW, &st) != 0) return refuse("cannot be read");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return refuse("is encrypted");
    if (isSymbolicLink(zip_, entry.index)) return refuse("is a symbolic link");
    // A size that is not stated counts as 0, and read() then refuses the entry if it holds data.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (entry.target.directory && entry.size != 0) return refuse("is a directory with data");
    // Two entries for one DOS name ("edit.exe" and "EDIT.EXE").
    std::string key = entry.target.path + (entry.target.directory ? "\\" : "");
    // A directory may be listed again, a file may not. The trailing backslash keeps a file "DOCS"
    // and a directory "DOCS\" apart here; the last loop finds that clash.
    if (!seen.insert(key).second && !entry.target.directory) return refuse("comes twice");
    entries.push_back(std::move(entry));
  }
  // A file of the archive that another entry needs as a directory.
  std::set<std::string> files;
  for (const ArchiveEntry& e : entries)
    if (!e.target.directory) files.insert(e.target.path);
  for (const ArchiveEntry& e : entries) {
    bool clash = e.target.directory && files.count(e.target.path);
    // For "A\B\C.TXT" this looks up "A" and then "A\B" among the files.
    for (size_t cut = e.target.path.find('\\'); !clash && cut != std::string::npos;
         cut = e.target.path.find('\\', cut + 1))
      clash = files.count(e.target.path.substr(0, cut)) > 0;
    if (clash) return failure("entry \"" + printable(e.name) + "\" needs a file of the archive as its directory");
  }
  return entries;
}

Result<void, std::string> Archive::read(const ArchiveEntry& entry,
                                        const std::function<bool(const uint8_t*, size_t)>& sink) {
  auto damaged = [&](const std::string& why) { return failure("entry \"" + printable(entry.name) + "\" " + why); };
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(zip_, entry.index, 0), zip_fclose);
  if (!f) return failure("entry \"" + printable(entry.name) + "\": " + zip_strerror(zip_));
  uint8_t buffer[16384];
  uint64_t total = 0;
  while (true) {
    zip_int64_t n = zip_fread(f.get(), buffer, sizeof buffer);
    if (n < 0) return damaged(std::string("is damaged: ") + zip_file_strerror(f.get()));
    if (n == 0) break;
    total += uint64_t(n);
    // Checked before the sink gets the block, so it never receives more than entry.size bytes.
    if (total > entry.size) return damaged("holds more than its stated size");
    // The empty message tells the caller that its own sink stopped the reading.
    if (!sink(buffer, size_t(n))) return failure(std::string());
  }
  if (total != entry.size) return damaged("holds less than its stated size");
  return {};
}

}  // namespace pc::volkit

// What VOLKIT does: install a package from its archive, remove an installed one. Both print
// what they do on standard output and give one of the exit codes below.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/programs/dosrt/dosrt.h"

namespace pc::volkit {

inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 1;        // a bad command line, no DOSDIR
inline constexpr int kExitNotFound = 2;     // no such archive, or the package is not installed
inline constexpr int kExitDamaged = 3;      // a damaged archive or list, a refused entry
inline constexpr int kExitConflict = 4;     // already installed, or its files are in the way
inline constexpr int kExitWriteFailed = 5;  // a file could not be written or removed

// Archives are read whole into memory; larger ones are refused.
inline constexpr uint32_t kMaxArchiveBytes = 64u << 20;
inline constexpr uint64_t kMaxPackageBytes = 256u << 20;  // unpacked, all files together

// What VOLKIT hands DOS lies in its own block, with a transfer buffer of 32 KB: archives are
// read and files written in few calls.
inline constexpr dosrt::Scratch kScratch{.transfer = 0x0400, .transferSize = 0x8000};

// The DOS directory from %DOSDIR%, ending in "\"; empty, with a message written, when DOSDIR
// is not set.
std::string dosDirectory(dosrt::Runtime& dos);

// What a run that was stopped left undone (volkit_records.h), put right before anything else:
// a journal still being written is deleted, an install in progress is taken back, a removal in
// progress is finished. Gives kExitDone, or the exit code of what could not be put right (its
// message written); `finished` gets the names of the packages that it took back or removed.
int recover(dosrt::Runtime& dos, const std::string& root, std::set<std::string>& finished);

int install(dosrt::Runtime& dos, std::string_view archivePath);
int remove(dosrt::Runtime& dos, std::string_view packageName);

}  // namespace pc::volkit

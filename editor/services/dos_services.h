// KAVELO's layer over DOS: the start-up version check, directory searches, existence tests,
// full paths, the environment, where the program lives, interrupt vectors, and running a child
// program with the start-up vectors put back. Every call goes through INT 21h; names, paths and
// records pass through the transfer area in the program's memory block.
#pragma once

#include <array>
#include <cstdint>

#include "editor/services/services.h"
#include "editor/shortstr.h"
#include "platform/dos/dos_interface.h"
#include "platform/machine/memory.h"

namespace kavelo {

// Attribute bits of directory entries.
inline constexpr uint8_t faReadOnly = pc::dosattr::kReadOnly;
inline constexpr uint8_t faHidden = pc::dosattr::kHidden;
inline constexpr uint8_t faSysFile = pc::dosattr::kSystem;
inline constexpr uint8_t faVolumeID = pc::dosattr::kLabel;
inline constexpr uint8_t faDirectory = pc::dosattr::kDirectory;
inline constexpr uint8_t faArchive = pc::dosattr::kArchive;
inline constexpr uint16_t faAnyFile = 0x3F;

// One directory search, as DOS lays out its disk transfer area (43 bytes), with the name
// converted to a length-prefixed text (at most 12 characters, 'NAME.EXT').
inline constexpr uint16_t kFindRecSize = pc::dta::kRecordSize;
struct FindRec {
  std::array<uint8_t, pc::dta::kSearchSize> Fill{};  // DOS's search state, carried to FindNext untouched
  uint8_t Attr = 0;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Size = 0;
  ShortStr Name;
};

// The 20 vectors put back around a child program, in this order.
inline constexpr std::array<uint8_t, 20> RunVectors = {0x00, 0x02, 0x09, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36,
                                                       0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

// The start-up work: DosError = 0; under DOS older than 4 (and not FFFFh) writes the version
// line on DOS standard output and ends the program with exit code 1; then SaveRunVectors.
void StartDosServices(Services& svc);

// Major version in the low byte, minor in the high byte.
uint16_t DosVersion(Services& svc);
// 'DOS 3.30' for 1E03h.
ShortStr VersionText(uint16_t V);
// 1 for A:, 2 for B: ...
uint8_t CurrentDrive(Services& svc);

pc::FarPtr GetIntVec(Services& svc, uint8_t IntNo);
void SetIntVec(Services& svc, uint8_t IntNo, pc::FarPtr Vector);
void SaveRunVectors(Services& svc);
// Exchanges every RunVectors entry with its recorded value; called in pairs around RunProgram.
void SwapRunVectors(Services& svc);
// Loads and runs Path with the command line CmdLine (INT 21h AX=4B00h); DosError 0 or DOS's
// error code.
void RunProgram(Services& svc, const ShortStr& Path, const ShortStr& CmdLine);

// DosError 0 with the first (next) match in F, or 18 with an empty name.
void FindFirst(Services& svc, const ShortStr& Pattern, uint16_t Attr, FindRec& F);
void FindNext(Services& svc, FindRec& F);

// The existence tests search with a record of their own and leave DosError as it was, so they
// may be used inside a FindFirst/FindNext walk.
bool FileExists(Services& svc, const ShortStr& S);
// True for an existing directory (a drive's root counts; "" is the current drive's root).
bool DirExists(Services& svc, const ShortStr& S);

// The full upper-case path of S, "." and ".." resolved; no "\" at the end except none at all
// for a root ('C:\' gives 'C:'), S "" gives the current directory as DOS reports it.
ShortStr ExpandPath(Services& svc, const ShortStr& S);
// ExpandPath(S) ending in "\".
ShortStr ExpandDir(Services& svc, const ShortStr& S);
// The current directory of a drive (1 = A:, 0 = the current drive) as DOS reports it: 'C:\'
// for a root, 'C:\DOS\BIN' otherwise; "" when the drive is not ready.
ShortStr CurrentDir(Services& svc, uint8_t Drive);

ShortStr AddBackslash(const ShortStr& S);
ShortStr StripBackslash(const ShortStr& S);
// The upper-case extension of at most three characters after the last "."; "" otherwise.
ShortStr FileExtension(const ShortStr& S);

// From the program path that DOS puts after the environment strings ('C:\APPS\KAVELO.EXE').
ShortStr ProgramFileName(Services& svc);  // 'KAVELO.EXE'
ShortStr ProgramBaseName(Services& svc);  // 'KAVELO'
ShortStr ProgramDir(Services& svc);       // 'C:\APPS\'

uint16_t EnvCount(Services& svc);
// The N-th string (from 1), 'NAME=value'; "" when out of range.
ShortStr EnvString(Services& svc, uint16_t N);
// The value of the first string that begins with Name and "="; case-sensitive.
ShortStr GetEnv(Services& svc, const ShortStr& Name);

}  // namespace kavelo

// Remote drives. A drive whose current directory structure is marked remote belongs to a
// redirector, a resident program on INT 2Fh AH=11h: the kernel qualifies the paths of the call,
// puts them and the call's records (the SFT entry, the search data block, the drive's CDS)
// where DOS puts them, in the swappable data area, calls the redirector and takes its CF and
// AX as the function's result. The redirector's side of the protocol is in dos_interface.h.
//
// The INT 21h functions of the file part are wrapped at the dispatch: each wrapper sends a call
// for a remote drive (or an open remote file, or a remote search) here and every other call on
// to the function as the file part registered it. Reads, writes and seeks, the calls made most,
// are not wrapped: their handle functions see the remote file in its entry and hand the call
// on. Internal to platform/dos.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/files_state.h"

namespace pc {

// --- the current directory structures (cds.cpp) -----------------------------------------------
FarPtr cdsEntry(char drive);  // 'A' to 'Z'
// Every letter's entry: the mapped drives and Z: as physical drives at their roots, the others
// not in use.
void initCds(DosFiles::State& s);
// The current directories of the drives that are not remote, as the file part keeps them.
void mirrorLocalCds(DosFiles::State& s);
bool driveRemote(const Machine& m, char drive);
// "D:\DIR", the current directory of a remote drive from its CDS.
std::string remoteCurrentDirectory(const Machine& m, char drive);

// --- names and calls (redirector_calls.cpp) ------------------------------------------------
// The remote drive a path names (its drive letter, or the current drive); nothing for a
// local drive and for a device name, which DOS answers itself.
std::optional<char> remoteDriveOf(const DosFiles::State& s, std::string_view path);
// Whether the path at seg:off may be on a remote drive, from its drive letter alone: the cheap
// test that every call by name makes before it reads the path.
bool mayBeRemote(const DosFiles::State& s, uint16_t seg, uint16_t off);

// A path of a remote drive, fully qualified as DOS hands it to the redirector: "D:\DIR\FILE.EXT"
// (with '?' for each wildcard position when it is a search pattern), and its last part in FCB
// form ("FILE    EXT", blank for the root).
struct RemoteName {
  char drive = 0;
  std::string path;
  std::array<char, 11> fcb{};
};
Result<RemoteName, uint16_t> qualifyRemote(const DosFiles::State& s, char drive, std::string_view path, bool pattern);

// Puts the name into the SDA (kFileName1 or kFileName2; kFcbName1 and kCurrentCds with the
// first) for the next call.
void putRemoteName(DosFiles::State& s, const RemoteName& name, bool second = false);

// INT 2Fh AX=1100h + `function` with these registers; the registers it returns. A drive whose
// redirector does not answer gives CF and "drive not ready".
Regs callRedirector(DosFiles::State& s, uint8_t function, Regs r);

// The SFT entry of a file table index in memory, for ES:DI and the SDA.
FarPtr sftEntryAt(size_t index);

// The redirector's attributes of a name (110Fh): its attribute byte, or the DOS error.
Result<uint8_t, uint16_t> remoteAttributes(DosFiles::State& s, const RemoteName& name);

// --- open files (redirector_files.cpp) -------------------------------------------------------
// The entry of a remote file in memory from the kernel's record: its handle count, mode and
// position (the rest is the redirector's).
void syncRemoteSftEntry(DosFiles::State& s, size_t index);
// One handle less: the redirector's close (1106h), which counts it down.
void releaseRemoteSftEntry(DosFiles::State& s, size_t index);
// Read (1108h) or write (1109h) of handle calls 3Fh and 40h, and seek (42h; 1121h from the end),
// on the remote file at file table index `index`: the handle functions hand them on.
void transferRemote(DosFiles::State& s, Regs& r, size_t index, bool write);
void seekRemote(DosFiles::State& s, Regs& r, size_t index);
void registerRemoteFileFunctions(DosFiles::State& s);

// --- paths, searches and drives (redirector_paths.cpp) --------------------------------------
// DosFiles::resolve of a path on a remote drive; nothing when the path is not on one.
std::optional<Result<DosFiles::Resolved, uint16_t>> resolveRemote(DosFiles::State& s, std::string_view path);
void registerRemotePathFunctions(DosFiles::State& s);

// Both registrations, after the file part's own functions.
inline void registerRedirectorFunctions(DosFiles::State& s) {
  registerRemoteFileFunctions(s);
  registerRemotePathFunctions(s);
}

// Wraps INT 21h function `ah`: `remote` is tried first and returns true when it took the call.
template <typename Remote>
void wrapFunction(DosFiles::State& s, uint8_t ah, Remote remote) {
  Dos::Function local = s.dos.function(ah);
  s.dos.setFunction(ah, [remote, local](Regs& r) {
    if (!remote(r) && local) local(r);
  });
}

}  // namespace pc

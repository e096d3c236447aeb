/*
 * Keeps DOS drives, paths and handles in step with host files. A handle is a byte in a process's
 * table that indexes s.sft; the entry there holds the working state, and syncSftEntry mirrors it
 * into emulated memory after a change. Reference counts join the two: inheriting a handle raises
 * the count, releasing it lowers the count, and the last release closes the file. The constructor
 * has to map the drives before it picks the start drive and directory, and registers the INT 21h
 * functions after that.
 */
#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <system_error>

#include "platform/dos/files_state.h"
#include "platform/dos/hostproc.h"
#include "platform/dos/layout.h"
#include "platform/dos/names.h"
#include "platform/dos/redirector.h"

namespace pc {

using namespace doslayout;

namespace {

FarPtr listOfLists(uint16_t off) { return FarPtr(kListOfListsSeg, uint16_t(kListOfListsOff + off)); }
}  // namespace

// --- swappable data area and PSP ------------------------------------------------------------

uint8_t currentDriveOf(const Machine& m) { return m.mem().rb(FarPtr(kSdaSeg, sda::kCurrentDrive)); }
// The drive number counts from 0 for A:. currentDriveOf reads this same byte back, so a program
// that writes to it in the swappable data area changes the drive too.
void setCurrentDriveOf(Machine& m, uint8_t drive) { m.mem().wb(FarPtr(kSdaSeg, sda::kCurrentDrive), drive); }
FarPtr dtaOf(const Machine& m) { return m.mem().rfar(FarPtr(kSdaSeg, sda::kDta)); }
void setDtaOf(Machine& m, FarPtr p) { m.mem().wfar(FarPtr(kSdaSeg, sda::kDta), p); }

// --- state ----------------------------------------------------------------------------------

DosFiles::State::State(Dos& d, Machine& mm, const DosConfig& c)
    : dos(d),
      m(mm),
      config(c),
      devices(mm, dosdev::ConsoleHooks{[this](std::string_view b) { consoleOut(*this, b); },
                                       [this](bool wait) { return consoleKey(*this, wait); }}) {}

DosFiles::DosFiles(Dos& dos, Machine& m, const DosConfig& config) : s_(std::make_unique<State>(dos, m, config)) {
  State& s = *s_;
  for (const auto& [letter, dir] : config.drives) {
    char d = dosnames::upper(std::string(1, letter))[0];
    if (d < 'A' || d > 'Y') continue;  // Z: belongs to the built-in programs
    std::error_code ec;
    auto root = std::filesystem::canonical(dir, ec);
    // A directory that is missing, is no directory or is refused by the tree leaves its letter
    // unmapped; construction goes on with the other drives.
    if (!ec && std::filesystem::is_directory(root, ec) && s.tree.addDrive(d, root, dir)) s.roots[d] = root;
  }

  Memory& mem = m.mem();
  // The system file table: header (next table, entry count), then the entries.
  mem.fill(FarPtr(kFileTableSeg, 0).linear(), 0x1000, 0);
  // FFFF:FFFF as the next pointer ends the chain, so programs that walk it find this one table.
  // Its header takes 6 bytes, which is where syncSftEntry starts counting entries.
  mem.wfar(FarPtr(kFileTableSeg, 0), FarPtr(0xFFFF, 0xFFFF));
  mem.ww(FarPtr(kFileTableSeg, 4), uint16_t(kSftEntries));

  mem.wfar(listOfLists(lol::kFirstDpb), FarPtr(0xFFFF, 0xFFFF));
  mem.wfar(listOfLists(lol::kFirstSft), FarPtr(kFileTableSeg, 0));
  mem.wfar(listOfLists(lol::kClock), s.devices.clock());
  mem.wfar(listOfLists(lol::kCon), s.devices.con());
  mem.ww(listOfLists(lol::kMaxSector), 512);
  mem.wfar(listOfLists(lol::kCds), FarPtr(kCdsSeg, 0));
  mem.wb(listOfLists(lol::kBlockDevices), uint8_t(s.roots.size()));
  mem.wb(listOfLists(lol::kLastDrive), 26);

  // Start drive and directory; the first mapped drive (or Z:) when it names none that exists.
  char startDrive = s.roots.empty() ? 'Z' : s.roots.begin()->first;
  // Set before resolvePath runs, since a start directory without a drive letter is taken relative
  // to the current drive.
  setCurrentDriveOf(m, uint8_t(startDrive - 'A'));
  auto start = resolvePath(s, config.startDirectory);
  if (start && start->exists && start->isDirectory) {
    setCurrentDriveOf(m, uint8_t(start->drive - 'A'));
    // Drops the drive prefix: C:\WORK\SRC is stored as WORK\SRC, and the root as an empty string.
    // currentDirectory puts the prefix back.
    s.cwd[size_t(start->drive - 'A')] = start->dosPath.substr(3);
  }

  registerHandleFunctions(s);
  registerDirectoryFunctions(s);
  registerSearchFunctions(s);
  registerCharacterFunctions(s);
  registerIoctlFunction(s);
  initCds(s);
  registerRedirectorFunctions(s);  // last: it wraps the functions above
}

DosFiles::~DosFiles() = default;

Result<DosFiles::Resolved, uint16_t> DosFiles::resolve(std::string_view dosPath) const {
  if (auto remote = resolveRemote(*s_, dosPath)) return *remote;
  auto p = resolvePath(*s_, dosPath);
  if (!p) return failure(p.error());
  Resolved r{};
  r.drive = p->drive;
  r.dosPath = p->dosPath;
  r.onProgramDrive = p->onProgramDrive;
  r.exists = p->exists;
  r.isDirectory = p->isDirectory;
  if (!p->onProgramDrive) {
    const fshost::HostDir* dir = p->dir ? p->dir.get() : p->parent.get();
    std::string host = s_->tree.rootPath(p->drive);
    if (!dir->rel.empty()) host += "/" + dir->rel;
    // An existing entry contributes its name as stored for the host; a missing one contributes the
    // DOS name, so that a file yet to be created has a host path as well. For a drive's root
    // nothing is added.
    if (const fshost::Entry* e = p->entry())
      host += "/" + e->host;
    else if (!p->name.empty())
      host += "/" + p->name;
    r.host = host;
  }
  return r;
}

std::string DosFiles::currentDirectory(char drive) const {
  char d = dosnames::upper(std::string(1, drive))[0];
  if (driveRemote(s_->m, d)) return remoteCurrentDirectory(s_->m, d);
  std::string out = std::string(1, d) + ":\\";
  if (d >= 'A' && d <= 'Z') out += s_->cwd[size_t(d - 'A')];
  return out;
}

std::optional<DosFiles::HostProgram> DosFiles::hostProgram(std::string_view dosPath) {
  auto p = resolvePath(*s_, dosPath);
  if (!p || !p->exists || p->isDirectory || p->onProgramDrive) return std::nullopt;
  HostName at = hostNameOf(*p);
  if (!at) return std::nullopt;
  // The checks that follow use this descriptor, and the same descriptor is handed to the caller.
  // The file that was examined is therefore the one that runs, even if its name is moved to
  // another file meanwhile.
  UniqueFd file(fshost::openIn(at.dir, *at.name, O_PATH, 0, s_->tree.caps()));
  struct stat st;
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Keyed by device and inode, so a written file is recognised under a different name or hard link
  // too.
  if (s_->written.count({st.st_dev, st.st_ino}) || !hostproc::isExecutable(file.get())) return std::nullopt;
  std::string name = s_->tree.rootPath(p->drive);
  if (!p->parent->rel.empty()) name += "/" + p->parent->rel;
  name += "/" + p->entry()->host;
  return HostProgram{std::move(file), std::move(name)};
}

UniqueFd DosFiles::hostDirectory(char drive) {
  auto p = resolvePath(*s_, currentDirectory(drive));
  if (!p || p->onProgramDrive) return {};
  auto dir = openDirectory(*s_, *p);
  // The caller gets a duplicate and can close it without touching the directory's own descriptor.
  // Close-on-exec keeps the duplicate from leaking into a host process.
  return dir ? UniqueFd(::fcntl(dir->fd.get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd();
}

void DosFiles::consoleWrite(std::string_view cp437) { consoleOut(*s_, cp437); }

void DosFiles::forgetHostState() { forgetListing(*s_); }

// --- handles --------------------------------------------------------------------------------

int freeHandle(const DosFiles::State& s) {
  HandleTable t = handleTableOf(s.m, currentPspOf(s.m));
  for (uint16_t i = 0; i < t.count; ++i)
    if (s.m.mem().rb(t.at + i) == kHandleFree) return i;
  return -1;
}

// Reserves nothing: until the caller gives the entry a positive reference count, a second call
// returns the same index.
int freeSftEntry(const DosFiles::State& s) {
  for (size_t i = 0; i < kSftEntries; ++i)
    if (s.sft[i].refs <= 0) return int(i);
  return -1;
}

// Clears the entry in emulated memory and writes it anew, so no field of an earlier file is left
// behind. An entry in use on a remote drive is handled separately; once released, it is cleared
// here like the others.
void syncSftEntry(DosFiles::State& s, size_t index) {
  Memory& mem = s.m.mem();
  const OpenFile& f = s.sft[index];
  if (f.remote && f.refs > 0) return syncRemoteSftEntry(s, index);
  FarPtr e(kFileTableSeg, uint16_t(6 + index * kSftEntrySize));
  mem.fill(e.linear(), kSftEntrySize, 0);
  if (f.refs <= 0) return;
  mem.ww(e + 0x00, uint16_t(f.refs));
  mem.ww(e + 0x02, f.mode);
  mem.wb(e + 0x04, f.attributes);
  mem.ww(e + 0x05, f.info);
  if (f.isDevice) mem.wfar(e + 0x07, f.device);
  mem.wd(e + 0x11, f.fd.valid() ? f.size : f.isDevice ? 0 : uint32_t(f.programFile.size()));
  mem.wd(e + 0x15, f.pos);
  for (size_t i = 0; i < 11; ++i) mem.wb(e + uint16_t(0x20 + i), uint8_t(f.fcbName[i]));
}

uint32_t openFileSize(const OpenFile& f) {
  if (!f.fd.valid()) return f.isDevice ? 0 : uint32_t(f.programFile.size());
  struct stat st;
  if (::fstat(f.fd.get(), &st) != 0) return 0;
  // DOS sizes have 32 bits: a host file of 5 GiB is reported as 4294967295 bytes instead of
  // wrapping to 1 GiB.
  return uint32_t(std::min<int64_t>(st.st_size, 0xFFFFFFFF));
}

void releaseSftEntry(DosFiles::State& s, size_t index) {
  OpenFile& f = s.sft[index];
  if (f.refs <= 0) return;
  if (f.remote) return releaseRemoteSftEntry(s, index);
  if (--f.refs == 0) {
    // The attribute and the device address are taken before the entry is reset. The driver gets
    // its close request last, when the table no longer shows the file.
    bool tellDevice = f.isDevice && (s.m.mem().rw(f.device + dosdev::kHdrAttribute) & dosdev::kAttrOpenClose);
    FarPtr device = f.device;
    // Access mode 0 is read-only, and such a descriptor is handed to the tree. For the other modes
    // it goes with the assignment below.
    if ((f.mode & 7) == 0) s.tree.retire(std::move(f.fd));  // nothing written: closed by the way
    f = OpenFile{};
    syncSftEntry(s, index);
    if (tellDevice) s.devices.request(device, dosdev::kCmdClose, FarPtr(), 0);
    return;
  }
  syncSftEntry(s, index);
}

OpenFile deviceEntry(const Memory& mem, FarPtr device, uint8_t mode) {
  OpenFile f;
  f.mode = mode;
  f.isDevice = true;
  f.device = device;
  uint16_t attr = mem.rw(device + dosdev::kHdrAttribute);
  // The low five attribute bits go into the information word unchanged, so an attribute of 8013h
  // contributes 13h, and the IOCTL bit is carried over in place. The reference count is left to
  // the caller.
  f.info = uint16_t(0x8000 | dosinfo::kDevice | dosinfo::kNotEof | (attr & 0x1F) | (attr & dosdev::kAttrIoctl));
  for (size_t k = 0; k < 8; ++k) f.fcbName[k] = char(mem.rb(device + uint16_t(dosdev::kHdrName + k)));
  for (size_t k = 8; k < 11; ++k) f.fcbName[k] = ' ';
  return f;
}

namespace {
// Takes one table entry for several handles, with refs counting them all at once. A full table
// gives kHandleFree, which the caller can store in the handle table as it is.
size_t openStandard(DosFiles::State& s, FarPtr device, int refs) {
  for (size_t i = 0; i < kSftEntries; ++i) {
    if (s.sft[i].refs > 0) continue;
    OpenFile& f = s.sft[i];
    f = deviceEntry(s.m.mem(), device, 2);
    f.refs = refs;
    syncSftEntry(s, i);
    return i;
  }
  return kHandleFree;
}
}  // namespace

void DosFiles::setupStandardHandles(uint16_t psp) {
  State& s = *s_;
  HandleTable t = handleTableOf(s.m, psp);
  // Overwrites the slots without releasing what they refer to, so this suits a process that has no
  // files open yet.
  for (uint16_t i = 0; i < t.count; ++i) s.m.mem().wb(t.at + i, kHandleFree);
  // The count of 3 matches the three slots that CON gets below; each of them is released on its
  // own later.
  size_t con = openStandard(s, s.devices.con(), 3);
  uint8_t aux = kHandleFree, prn = kHandleFree;
  if (auto d = s.devices.find("AUX")) aux = uint8_t(openStandard(s, *d, 1));
  if (auto d = s.devices.find("PRN")) prn = uint8_t(openStandard(s, *d, 1));
  const uint8_t standard[5] = {uint8_t(con), uint8_t(con), uint8_t(con), aux, prn};
  for (uint16_t i = 0; i < 5 && i < t.count; ++i) s.m.mem().wb(t.at + i, standard[i]);
}

void DosFiles::inheritHandles(uint16_t parentPsp, uint16_t childPsp) {
  State& s = *s_;
  HandleTable from = handleTableOf(s.m, parentPsp);
  HandleTable to = handleTableOf(s.m, childPsp);
  for (uint16_t i = 0; i < to.count; ++i) {
    uint8_t v = i < from.count ? s.m.mem().rb(from.at + i) : kHandleFree;
    bool inherit = v < kSftEntries && s.sft[v].refs > 0 && !(s.sft[v].mode & kOpenNoInherit);
    s.m.mem().wb(to.at + i, inherit ? v : kHandleFree);
    if (inherit) {
      // One reference for each handle, not for each file: if CON has 3 references from handles 0
      // to 2, a child that inherits them brings it to 6, and closing the child's handles takes it
      // back to 3.
      ++s.sft[v].refs;
      syncSftEntry(s, v);
    }
  }
}

void DosFiles::closeAllHandles(uint16_t psp) {
  State& s = *s_;
  HandleTable t = handleTableOf(s.m, psp);
  for (uint16_t i = 0; i < t.count; ++i) {
    uint8_t v = s.m.mem().rb(t.at + i);
    // The slot is freed before its entry is released, so a repeated call for the same PSP finds
    // free slots and does not lower a count twice.
    s.m.mem().wb(t.at + i, kHandleFree);
    if (v < kSftEntries) releaseSftEntry(s, v);
  }
  s.tree.settle();
}

}  // namespace pc

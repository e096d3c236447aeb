// The platform's DOS runtime, as a DOS compiler's C library is one: thin wrappers over INT 21h
// for the platform's programs, each a call or two, each with one error shape (the DOS error
// code that DOS returned in AX with CF set). What DOS reads and writes (paths, records, the
// transfer buffer) lies in the program's own memory block, at the offsets its Scratch names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/machine/machine.h"

namespace pc::dosrt {

// A DOS error code (doserr::k...).
using Error = uint16_t;
template <typename T>
using DosResult = Result<T, Error>;
using Status = Result<void, Error>;
// What the runtime reports when DOS wrote fewer bytes than asked.
inline constexpr Error kDiskFull = 0x27;
// DOS refused a date or time (2Bh, 2Dh).
inline constexpr Error kInvalidData = 13;

// Where the runtime puts what it hands DOS: offsets in the program's block from its PSP.
struct Scratch {
  uint16_t path = 0x0110;    // 128 bytes: an ASCIIZ path
  uint16_t path2 = 0x0190;   // 128 bytes: a second one (rename), or what DOS returns (47h, 60h)
  uint16_t record = 0x0210;  // 64 bytes: the disk transfer area of searches, exec's block
  uint16_t tail = 0x0250;    // 128 bytes: exec's command tail
  uint16_t line = 0x02D0;    // 130 bytes: 0Ah's buffer, which keeps the last line as its template
  uint16_t transfer = 0x0360;
  uint16_t transferSize = 0x0200;
  // The paragraphs the program's block needs from the PSP on.
  constexpr uint16_t paragraphs() const { return uint16_t((uint32_t(transfer) + transferSize + 15) / 16); }
};

// Open modes of 3Dh (access in bits 0-2).
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kWrite = 0x01;
inline constexpr uint8_t kReadWrite = 0x02;
// Seek origins of 42h.
enum class Origin : uint8_t { Start = 0, Current = 1, End = 2 };

// A directory entry as 4Eh and 4Fh report it.
struct Entry {
  std::string name;  // "NAME.EXT"
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  bool isDirectory() const { return attributes & dosattr::kDirectory; }
};

struct DiskFree {
  uint16_t sectorsPerCluster = 0, freeClusters = 0, bytesPerSector = 0, clusters = 0;
  uint64_t freeBytes() const { return uint64_t(sectorsPerCluster) * bytesPerSector * freeClusters; }
};

struct Date {
  int year = 1980, month = 1, day = 1;
  int weekday = 0;  // 0 = Sunday (what 2Ah reports; ignored by setDate)
};
struct Time {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// How the last child ended (4Dh): its exit code and the kind of end (0 normal, 1 Ctrl-C,
// 2 critical error, 3 resident).
struct ExitStatus {
  uint8_t code = 0;
  uint8_t type = 0;
};

class Runtime {
 public:
  Runtime(Machine& m, uint16_t psp, Scratch scratch = {}) : m_(m), psp_(psp), s_(scratch) {}

  Machine& machine() { return m_; }
  uint16_t psp() const { return psp_; }
  const Scratch& scratch() const { return s_; }
  // The scratch areas as far pointers.
  FarPtr at(uint16_t offset) const { return FarPtr(psp_, offset); }
  FarPtr transfer() const { return at(s_.transfer); }

  // --- handles ------------------------------------------------------------------------
  DosResult<uint16_t> open(std::string_view path, uint8_t mode);                  // 3Dh
  DosResult<uint16_t> create(std::string_view path, uint16_t attributes = 0);     // 3Ch: truncates
  DosResult<uint16_t> createNew(std::string_view path, uint16_t attributes = 0);  // 5Bh: fails if there
  // 5Ah in `directory`: the handle and the file's full name.
  struct Temporary {
    uint16_t handle = 0;
    std::string path;
  };
  DosResult<Temporary> createTemporary(std::string_view directory);
  Status close(uint16_t handle);                                            // 3Eh
  DosResult<uint16_t> read(uint16_t handle, FarPtr to, uint16_t count);     // 3Fh
  DosResult<uint16_t> write(uint16_t handle, FarPtr from, uint16_t count);  // 40h
  // Bytes from the host side through the transfer buffer, in pieces: all of them, or the
  // error (kDiskFull when DOS took fewer).
  Status write(uint16_t handle, std::span<const uint8_t> bytes);
  Status write(uint16_t handle, std::string_view text);
  // Into the transfer buffer: what was read, empty at the end of the file.
  DosResult<std::string_view> readPiece(uint16_t handle);
  DosResult<uint32_t> seek(uint16_t handle, int32_t offset, Origin origin);  // 42h
  DosResult<uint16_t> duplicate(uint16_t handle);                            // 45h
  Status forceDuplicate(uint16_t handle, uint16_t onto);                     // 46h
  DosResult<uint16_t> deviceInfo(uint16_t handle);                           // 4400h
  // 4402h: the device's control channel read into `block`; the count read.
  DosResult<uint16_t> ioctlRead(uint16_t handle, FarPtr block, uint16_t count);
  // 5700h / 5701h: the time and date of an open file.
  struct Stamp {
    uint16_t time = 0, date = 0;
  };
  DosResult<Stamp> fileStamp(uint16_t handle);
  Status setFileStamp(uint16_t handle, Stamp stamp);

  // 68h: what was written through the handle is on the disk, with the file's name.
  Status commit(uint16_t handle);

  // The whole of a file, at most `limit` bytes (error 8, not enough memory, when it holds
  // more); a character device (CON, CLOCK$) is no file: error 5. As text or as bytes.
  DosResult<std::string> readFile(std::string_view path, size_t limit);
  DosResult<std::vector<uint8_t>> readBytes(std::string_view path, size_t limit);

  // Text to standard output (handle 1) and standard error (handle 2).
  Status print(std::string_view text);
  Status printError(std::string_view text);

  // --- names, directories, searches ----------------------------------------------------
  DosResult<uint16_t> attributes(std::string_view path);             // 4300h
  Status setAttributes(std::string_view path, uint16_t attributes);  // 4301h
  bool isFile(std::string_view path);
  bool isDirectory(std::string_view path);
  Status remove(std::string_view path);                       // 41h
  Status rename(std::string_view from, std::string_view to);  // 56h
  Status makeDirectory(std::string_view path);                // 39h
  Status removeDirectory(std::string_view path);              // 3Ah
  Status changeDirectory(std::string_view path);              // 3Bh
  // 47h: the current directory of a drive (0 the current one, 1 A:...) as DOS gives it,
  // without drive and leading "\" ("DIR\SUB", "" at the root).
  DosResult<std::string> currentDirectory(uint8_t drive = 0);
  // "C:\DIR\SUB" of the current drive, or of `letter`.
  DosResult<std::string> currentPath(char letter = 0);
  DosResult<std::string> trueName(std::string_view path);  // 60h
  // 4Eh and 4Fh, with the record in the scratch area (set as the DTA for each call).
  DosResult<Entry> findFirst(std::string_view pattern, uint16_t attributes);
  DosResult<Entry> findNext();

  // --- drives ---------------------------------------------------------------------------
  uint8_t currentDrive();                           // 19h: 0 = A:
  uint8_t selectDrive(uint8_t drive);               // 0Eh: the number of drive letters
  DosResult<DiskFree> diskFree(uint8_t drive = 0);  // 36h: 0 the current drive, 1 A:...

  // --- processes and memory -------------------------------------------------------------
  // 4B00h: the program at `path` with `tail` (at most 126 characters) and a copy of this
  // program's environment (or the block at `environment`).
  Status exec(std::string_view path, std::string_view tail, uint16_t environment = 0);
  ExitStatus exitStatus();                            // 4Dh
  uint16_t currentPsp();                              // 62h: the PSP of the program DOS is running
  uint16_t version();                                 // 30h: major in the low byte
  DosResult<uint16_t> allocate(uint16_t paragraphs);  // 48h: the segment
  Status free(uint16_t segment);                      // 49h
  // 4Ah; on error 8 the largest size the block can have.
  struct ResizeFailure {
    Error error = 0;
    uint16_t largest = 0;
  };
  Result<void, ResizeFailure> resize(uint16_t segment, uint16_t paragraphs);
  FarPtr vector(uint8_t n);                   // 35h
  void setVector(uint8_t n, FarPtr handler);  // 25h
  FarPtr listOfLists();                       // 52h
  // 5D06h: the swappable data area and its two sizes.
  struct SwappableArea {
    FarPtr at;
    uint16_t inDosSize = 0, alwaysSize = 0;
  };
  DosResult<SwappableArea> swappableArea();
  // 31h: ends the program, leaving `paragraphs` of its block resident; 4Ch: ends it. Neither
  // comes back while the program runs under DOS's exec.
  void keepResident(uint8_t code, uint16_t paragraphs);
  void exit(uint8_t code);

  // The program's command tail and environment (in its PSP and environment block).
  std::string commandTail() const;
  uint16_t environmentSegment() const;
  std::vector<std::string> environment() const;
  // A variable by its name as written (DOS's names are upper case); nothing when unset.
  std::optional<std::string> env(std::string_view name) const;

  // --- console --------------------------------------------------------------------------
  // 0Ah: a line of standard input, edited as DOS edits it, at most `max` characters (up to
  // 127), without its CR. The line stays in the buffer as the template of the next one.
  std::string readLine(uint8_t max = 127);
  // The same with a buffer of the program's own (130 bytes at `buffer`), which keeps its template.
  std::string readLine(FarPtr buffer, uint8_t max);
  uint8_t readKey();      // 08h: a key of standard input, no echo (Ctrl-C checked)
  uint8_t readKeyRaw();   // 07h: the same with no Ctrl-C check
  uint8_t readKeyEcho();  // 01h
  bool keyWaiting();      // 0Bh (Ctrl-C checked)
  void flushKeys();       // 0Ch with no function after it

  // --- date and time --------------------------------------------------------------------
  Date date();                    // 2Ah
  Status setDate(const Date& d);  // 2Bh: error 13 (invalid data) for a date DOS refuses
  Time time();                    // 2Ch
  Status setTime(const Time& t);  // 2Dh

 private:
  Regs call(Regs r);
  Regs callAx(uint16_t ax);         // a function that takes nothing but AX
  DosResult<Regs> checked(Regs r);  // the registers, or the error (CF set)
  // A path into a scratch area: false (error 3) when it does not fit or holds a zero byte.
  bool putPath(uint16_t at, std::string_view path);
  // AX with DS:DX = the path: the registers, or the error.
  DosResult<Regs> pathCall(uint16_t ax, std::string_view path, uint16_t cx = 0);
  // AX with BX = the handle, CX and DS:DX = the buffer: the registers, or the error.
  DosResult<Regs> handleCall(uint16_t ax, uint16_t handle, uint16_t cx = 0, FarPtr buffer = FarPtr());
  static Status statusOf(const DosResult<Regs>& r);
  Entry entryAtRecord() const;
  void useRecordAsDta();  // 1Ah: searches keep their state in the record
  // readFile and readBytes: the file's pieces, in order, to `take`.
  Status readWhole(std::string_view path, size_t limit, const std::function<void(std::span<const uint8_t>)>& take);

  Machine& m_;
  uint16_t psp_;
  Scratch s_;
};

// A handle closed when it goes (COPY's source, a redirection's file).
class OpenHandle {
 public:
  OpenHandle() = default;
  OpenHandle(Runtime& rt, uint16_t handle) : rt_(&rt), handle_(handle) {}
  OpenHandle(OpenHandle&& o) noexcept : rt_(o.rt_), handle_(o.handle_) { o.rt_ = nullptr; }
  OpenHandle& operator=(OpenHandle&& o) noexcept {
    if (this != &o) {
      reset();
      rt_ = o.rt_;
      handle_ = o.handle_;
      o.rt_ = nullptr;
    }
    return *this;
  }
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  ~OpenHandle() { reset(); }

  bool valid() const { return rt_ != nullptr; }
  uint16_t get() const { return handle_; }
  // Closes it now: the error of 3Eh, if any.
  Status reset();
  uint16_t release() {
    rt_ = nullptr;
    return handle_;
  }

 private:
  Runtime* rt_ = nullptr;
  uint16_t handle_ = 0;
};

// A DOS error code as a short phrase ("file not found").
std::string errorText(Error code);

}  // namespace pc::dosrt

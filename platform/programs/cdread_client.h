// CDREAD's calls: into DOS through the DOS runtime, and into the CD-ROM driver through its
// strategy and interrupt routines with request headers built in CDREAD's own memory. The CD-ROM
// redirector CDDRIVE talks to its drivers through the same client, with a transfer buffer of
// its own size.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dos/dos_interface.h"
#include "platform/machine/machine.h"
#include "platform/programs/dosrt/dosrt.h"

namespace pc::cdread {

// Offsets from the PSP.
inline constexpr uint16_t kRequest = 0x0100;       // 32 bytes: the request header
inline constexpr uint16_t kControlBlock = 0x0120;  // 16 bytes: IOCTL control block
inline constexpr uint16_t kPath = 0x0140;          // 128 bytes: an ASCIIZ DOS path
inline constexpr uint16_t kText = 0x01C0;          // 256 bytes: text on its way to DOS
inline constexpr uint16_t kTextSize = 0x100;
// The DOS runtime's areas, clear of the request header and the control block. The areas of the
// calls that CDREAD and CDDRIVE do not make (a second path, a search record, exec's tail, a line
// of input) share the text buffer, each whole for the one call that uses it.
inline constexpr dosrt::Scratch kScratch{.path = kPath,
                                         .path2 = kText,
                                         .record = kText + 0x80,
                                         .tail = kText,
                                         .line = kText,
                                         .transfer = kText,
                                         .transferSize = kTextSize};
inline constexpr uint16_t kScratchEnd = kText + kTextSize;
static_assert(kScratch.record + 64 <= kScratchEnd && kScratch.line + 130 <= kScratchEnd);
// CDREAD's transfer buffer, one segment's worth of sectors, this many paragraphs above the PSP.
inline constexpr uint16_t kTransferParagraphs = 0x30;
inline constexpr uint16_t kMaxSectors = 31;  // the most a driver takes in one request
inline constexpr uint16_t kProgramParagraphs = kTransferParagraphs + kMaxSectors * 2048 / 16;

struct Client {
  // The transfer buffer lies `transferParagraphs` above the PSP and holds `bufferSectors`.
  Client(Machine& machine, uint16_t programPsp, uint16_t transferParagraphs = kTransferParagraphs,
         uint16_t bufferSectors = kMaxSectors)
      : m(machine),
        psp(programPsp),
        dos(machine, programPsp, kScratch),
        transferAt(transferParagraphs),
        sectors(bufferSectors) {}

  Machine& m;
  uint16_t psp;
  dosrt::Runtime dos;
  uint16_t transferAt;
  uint16_t sectors;
  FarPtr device;  // the driver's header
  uint8_t unit = 0;
  uint16_t status = 0;   // of the last request that failed
  bool stalled = false;  // the driver answered done but read no sectors

  FarPtr transfer() const { return FarPtr(uint16_t(psp + transferAt), 0); }

  // Opens the device by name and asks it (IOCTL input code 0, through DOS) for its header.
  bool findDevice(std::string_view name);
  // IOCTL input with the control block's first byte `code`; the status word. The answer is
  // in the control block.
  uint16_t ioctlInput(uint8_t code, uint16_t blockSize);
  // READ LONG of `count` sectors into `to` (the transfer buffer when null); the status word.
  // `count` comes back as the driver left it in the request.
  uint16_t readLong(uint32_t first, uint16_t& count, FarPtr to = FarPtr());
  // Reads sectors [first, first + count) in pieces the driver accepts, handing each piece to
  // `piece` (in the transfer buffer). False on a driver error (status holds it) or when
  // `piece` returns false.
  bool readSectors(uint32_t first, uint64_t count, const std::function<bool(FarPtr, uint16_t)>& piece);
  // The bytes [offset, offset + length) of the volume, through readSectors.
  bool readBytes(uint64_t offset, uint64_t length, const std::function<bool(FarPtr, uint16_t)>& piece);

 private:
  uint16_t callDriver();
};

}  // namespace pc::cdread

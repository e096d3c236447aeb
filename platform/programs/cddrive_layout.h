// CDDRIVE's resident memory block: what stays behind its PSP when it has gone resident. The
// client's request header and the DOS runtime's areas (cdread_client.h) come first, then the
// INT 2Fh entry, the drive table and the sector buffer.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/programs/cdread_client.h"

namespace pc::cddrive {

// Offsets from the PSP.
inline constexpr uint16_t kHandlerEntry = 0x02C0;     // 8 bytes: the INT 2Fh entry stub
inline constexpr uint16_t kPreviousHandler = 0x02C8;  // far pointer: the INT 2Fh handler before it
inline constexpr uint16_t kSdaPointer = 0x02CC;       // far pointer: DOS's swappable data area
inline constexpr uint16_t kDriveCount = 0x02D0;       // byte
inline constexpr uint16_t kNulDevice = 0x02D2;        // far pointer: the NUL header, the chain's start
inline constexpr uint16_t kDriveTable = 0x02E0;       // kDriveSize bytes per drive, in letter order
inline constexpr uint16_t kMaxDrives = 26;

// A drive record.
inline constexpr uint16_t kDriveSize = 0x20;
inline constexpr uint16_t kDriveLetter = 0x00;     // byte: 0 = A:
inline constexpr uint16_t kDriveUnit = 0x01;       // byte: the unit of the driver
inline constexpr uint16_t kDriveDevice = 0x02;     // far pointer: the driver's header
inline constexpr uint16_t kDriveFormat = 0x06;     // byte: kIso9660, kHighSierra or kNoVolume
inline constexpr uint16_t kDriveBlockSize = 0x07;  // word: logical block size
inline constexpr uint16_t kDriveSectors = 0x09;    // 32 bits: volume size in logical blocks
inline constexpr uint16_t kDriveRoot = 0x0D;       // 32 bits: byte offset of the root directory
inline constexpr uint16_t kDriveRootSize = 0x11;   // 32 bits: its size in bytes
inline constexpr uint16_t kDriveLabel = 0x15;      // 11 bytes: the volume label, blank-padded
inline constexpr uint8_t kIso9660 = 0;
inline constexpr uint8_t kHighSierra = 1;
inline constexpr uint8_t kNoVolume = 0xFF;

// The sector buffer: sectors read for parts of a sector and for directories.
inline constexpr uint16_t kBufferParagraphs = 0x0070;
inline constexpr uint16_t kBufferSectors = 16;
inline constexpr uint16_t kProgramParagraphs = kBufferParagraphs + kBufferSectors * 2048 / 16;
static_assert(kDriveTable + kMaxDrives * kDriveSize <= kBufferParagraphs * 16);
static_assert(cdread::kScratchEnd <= kHandlerEntry);

inline FarPtr driveRecord(uint16_t psp, int index) { return FarPtr(psp, uint16_t(kDriveTable + index * kDriveSize)); }

}  // namespace pc::cddrive

// The resident part of TROVELLE as it lies in memory: the CD-ROM device header, the driver's
// variables, the entry stubs of its two routines, the unit records and the save buffer for
// DOS's swappable data area. Everything is addressed from offset 0 of the driver's segment,
// so the part works wherever it is copied to.
#pragma once

#include <cstdint>

#include "platform/dos/dos_interface.h"
#include "platform/machine/hostcall.h"

namespace trovelle {

// The CD-ROM device header (pc::dosdev, 22 bytes): its next pointer stays FFFFh:FFFFh until
// the driver is linked into the chain.
inline constexpr uint16_t kDeviceAttribute =
    pc::dosdev::kAttrCharacter | pc::dosdev::kAttrIoctl | pc::dosdev::kAttrOpenClose;
inline constexpr char kDeviceName[9] = "TROV-ELL";

// Driver variables behind the header.
inline constexpr uint16_t kVarRequest = 0x16;     // far pointer to the current request header
inline constexpr uint16_t kVarSda = 0x1A;         // far pointer to DOS's swappable data area
inline constexpr uint16_t kVarPsp = 0x1E;         // the driver's own PSP segment
inline constexpr uint16_t kVarUnitCount = 0x20;   // units, for the unit check
inline constexpr uint16_t kVarSdaWords = 0x22;    // words of the area to save while DOS is busy
inline constexpr uint16_t kVarSaveBuffer = 0x24;  // offset of the save buffer

// The routines: one entry stub each.
inline constexpr uint16_t kStrategyEntry = 0x26;
inline constexpr uint16_t kInterruptEntry = kStrategyEntry + pc::kStubSize;

// Unit records follow the routines.
inline constexpr uint16_t kFirstUnit = kInterruptEntry + pc::kStubSize;
inline constexpr uint16_t kUnitSize = 10;
inline constexpr uint16_t kUnitVolumeSize = 0;  // 32 bits, 2048-byte sectors
inline constexpr uint16_t kUnitLeadOut = 4;     // frame, second, minute, 0
inline constexpr uint16_t kUnitHandle = 8;      // DOS file handle of the image

inline constexpr uint16_t unitOffset(unsigned unit) { return uint16_t(kFirstUnit + unit * kUnitSize); }

// The resident part sits this many bytes into the PSP once linked: the first 64 bytes of the
// PSP, with the file handle table, stay.
inline constexpr uint16_t kPspKept = 64;

inline constexpr uint16_t kSectorSize = 2048;
inline constexpr uint16_t kMaxSectorsPerRead = 31;  // 31 x 2048 bytes fit in one segment

}  // namespace trovelle

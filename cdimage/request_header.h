// The fields of a CD-ROM driver request header that the driver reads and writes, its status
// word and its error codes.
#pragma once

#include <cstdint>

namespace trovelle {

inline constexpr uint16_t kReqUnit = 0x01;         // byte
inline constexpr uint16_t kReqCommand = 0x02;      // byte
inline constexpr uint16_t kReqStatus = 0x03;       // word
inline constexpr uint16_t kReqTransfer = 0x0E;     // far pointer: IOCTL control block or read buffer
inline constexpr uint16_t kReqSectorCount = 0x12;  // word, READ LONG
inline constexpr uint16_t kReqStartSector = 0x14;  // 32 bits, READ LONG

inline constexpr uint16_t kStatusDone = 0x0100;
inline constexpr uint16_t kStatusError = 0x8000;

inline constexpr uint8_t kErrUnknownUnit = 0x01;
inline constexpr uint8_t kErrUnknownCommand = 0x03;
inline constexpr uint8_t kErrSectorNotFound = 0x08;
inline constexpr uint8_t kErrReadFault = 0x0B;

inline constexpr uint8_t kCmdIoctlInput = 3;
inline constexpr uint8_t kCmdDeviceOpen = 13;
inline constexpr uint8_t kCmdDeviceClose = 14;
inline constexpr uint8_t kCmdReadLong = 128;

// IOCTL input control block codes.
inline constexpr uint8_t kIoctlHeaderAddress = 0;
inline constexpr uint8_t kIoctlDriveBytes = 5;
inline constexpr uint8_t kIoctlDeviceStatus = 6;
inline constexpr uint8_t kIoctlSectorSize = 7;
inline constexpr uint8_t kIoctlVolumeSize = 8;
inline constexpr uint8_t kIoctlMediaChanged = 9;
inline constexpr uint8_t kIoctlAudioDiskInfo = 10;
inline constexpr uint8_t kIoctlAudioTrackInfo = 11;
inline constexpr uint8_t kIoctlAudioStatus = 15;

}  // namespace trovelle

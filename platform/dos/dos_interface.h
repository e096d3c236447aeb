// DOS's interface as its programmer's reference gives it: error codes, file attributes, the
// program segment prefix, the search record in the disk transfer area, the swappable data
// area and the list of lists, and the device driver interface (device header, request header,
// command codes, status word) with its CD-ROM extensions, the system file table and the
// current directory structures, and the two INT 2Fh interfaces of remote drives: the network
// redirector (AH=11h) and the CD-ROM extensions (AH=15h). The kernel and every program take
// these facts from here; where the kernel keeps its own structures is in layout.h.
#pragma once

#include <cstdint>

namespace pc {

// Error codes: AX with CF set, and what 59h reports.
namespace doserr {
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kChainBroken = 7;  // memory control blocks destroyed
inline constexpr uint16_t kNoMemory = 8;
inline constexpr uint16_t kBadBlock = 9;  // not a memory block of the chain
inline constexpr uint16_t kBadEnvironment = 10;
inline constexpr uint16_t kBadFormat = 11;
inline constexpr uint16_t kInvalidAccess = 12;
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kCurrentDirectory = 16;
inline constexpr uint16_t kNotSameDevice = 17;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kNotReady = 21;
inline constexpr uint16_t kGeneralFailure = 31;
// A device's error code (the low byte of its status word) comes back as 13h + the code.
inline constexpr uint16_t kFirstDeviceError = 0x13;
inline constexpr uint16_t kFileExists = 80;
}  // namespace doserr

// Attribute bits of directory entries (43h, 4Eh, the search record).
namespace dosattr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kDevice = 0x40;
}  // namespace dosattr

// The program segment prefix: offsets from its segment.
namespace psp {
inline constexpr uint16_t kInt20 = 0x00;          // CD 20
inline constexpr uint16_t kMemoryTop = 0x02;      // segment behind the program's block
inline constexpr uint16_t kTerminate = 0x0A;      // far pointer: INT 22h at the start
inline constexpr uint16_t kCtrlC = 0x0E;          // far pointer: INT 23h
inline constexpr uint16_t kCriticalError = 0x12;  // far pointer: INT 24h
inline constexpr uint16_t kParent = 0x16;         // word
inline constexpr uint16_t kHandles = 0x18;        // 20 bytes, FFh = unused
inline constexpr uint16_t kEnvironment = 0x2C;    // word
inline constexpr uint16_t kHandleCount = 0x32;    // word
inline constexpr uint16_t kHandlePointer = 0x34;  // far pointer
inline constexpr uint16_t kPreviousPsp = 0x38;    // far pointer
inline constexpr uint16_t kVersion = 0x40;        // word, what 30h reports to this program
inline constexpr uint16_t kDosCall = 0x50;        // CD 21 CB
inline constexpr uint16_t kFcb1 = 0x5C;
inline constexpr uint16_t kFcb2 = 0x6C;
inline constexpr uint16_t kCommandTail = 0x80;  // count byte, text, CR
inline constexpr uint16_t kCommandText = 0x81;
inline constexpr uint16_t kHandleTableSize = 20;
inline constexpr uint16_t kParagraphs = 0x10;
}  // namespace psp

// What 4Eh and 4Fh leave in the disk transfer area behind the 21 bytes of the search's own.
namespace dta {
inline constexpr uint16_t kSearchSize = 0x15;
inline constexpr uint16_t kAttribute = 0x15;  // byte
inline constexpr uint16_t kTime = 0x16;       // word
inline constexpr uint16_t kDate = 0x18;       // word
inline constexpr uint16_t kSize = 0x1A;       // 32 bits
inline constexpr uint16_t kName = 0x1E;       // 13 bytes, ASCIIZ
inline constexpr uint16_t kRecordSize = 0x2B;
}  // namespace dta

// The swappable data area (5D06h: DS:SI; DOS 4+ layout): offsets from its start.
namespace sda {
inline constexpr uint16_t kCriticalError = 0x00;  // byte
inline constexpr uint16_t kInDos = 0x01;          // byte: DOS functions in progress
inline constexpr uint16_t kExtendedError = 0x04;  // word: the last error code
inline constexpr uint16_t kDta = 0x0C;            // far pointer: current disk transfer area
inline constexpr uint16_t kCurrentPsp = 0x10;     // word
inline constexpr uint16_t kReturnCode = 0x14;     // word: exit code (low) and type (high) for 4Dh
inline constexpr uint16_t kCurrentDrive = 0x16;   // byte: 0 = A:
inline constexpr uint16_t kBreakFlag = 0x17;      // byte: the 33h Ctrl-Break setting
// What DOS hands a redirector (INT 2Fh AH=11h) for the call in progress.
inline constexpr uint16_t kFileName1 = 0x9E;           // 128 bytes: the first path, fully qualified
inline constexpr uint16_t kFileName2 = 0x11E;          // 128 bytes: the second (the new name of a rename)
inline constexpr uint16_t kSearchData = 0x19E;         // 21 bytes: a copy of the search data block
inline constexpr uint16_t kFoundEntry = 0x1B3;         // 32 bytes: directory entry of the file found
inline constexpr uint16_t kFcbName1 = 0x22B;           // 11 bytes: last part of the first path, FCB form
inline constexpr uint16_t kSearchAttributes = 0x24D;   // byte: attribute mask of find first
inline constexpr uint16_t kOpenMode = 0x24E;           // byte: the open mode of 3Dh
inline constexpr uint16_t kCurrentSft = 0x27E;         // far pointer: the SFT entry of the call
inline constexpr uint16_t kCurrentCds = 0x282;         // far pointer: the CDS entry of the drive
inline constexpr uint16_t kExtOpenAction = 0x2DD;      // word: 6Ch's DL
inline constexpr uint16_t kExtOpenAttributes = 0x2DF;  // word: 6Ch's CX
inline constexpr uint16_t kExtOpenMode = 0x2E1;        // word: 6Ch's BL
inline constexpr uint16_t kPathSize = 128;
}  // namespace sda

// A system file table entry (DOS 4+, 3Bh bytes; the table's header is a far pointer to the
// next table and a word count, then the entries). A redirector fills the entries of its files.
namespace sft {
inline constexpr uint16_t kRefs = 0x00;             // word: handles that refer to it
inline constexpr uint16_t kMode = 0x02;             // word: open mode
inline constexpr uint16_t kAttribute = 0x04;        // byte
inline constexpr uint16_t kInfo = 0x05;             // word: device information (dosinfo), drive in bits 0-5
inline constexpr uint16_t kDevice = 0x07;           // far pointer: device header, or the redirector's own
inline constexpr uint16_t kFirstCluster = 0x0B;     // word; a redirector's own for its files
inline constexpr uint16_t kTime = 0x0D;             // word
inline constexpr uint16_t kDate = 0x0F;             // word
inline constexpr uint16_t kSize = 0x11;             // 32 bits
inline constexpr uint16_t kPosition = 0x15;         // 32 bits
inline constexpr uint16_t kRelativeCluster = 0x19;  // word; a redirector's own
inline constexpr uint16_t kDirectorySector = 0x1B;  // 32 bits; a redirector's own
inline constexpr uint16_t kDirectoryEntry = 0x1F;   // byte
inline constexpr uint16_t kName = 0x20;             // 11 bytes, FCB form
inline constexpr uint16_t kOwnerPsp = 0x31;         // word
inline constexpr uint16_t kEntrySize = 0x3B;
inline constexpr uint16_t kFirstEntry = 0x06;  // offset of the first entry behind the header
}  // namespace sft

// A current directory structure (DOS 4+, 58h bytes, one per drive letter up to LASTDRIVE;
// the list of lists points at the first). A drive whose flags hold kRemote belongs to a
// redirector, which sets it up; DOS then sends every call for the drive to INT 2Fh AH=11h.
namespace cds {
inline constexpr uint16_t kPath = 0x00;   // 67 bytes, ASCIIZ: "C:\DIR", the current directory
inline constexpr uint16_t kFlags = 0x43;  // word
inline constexpr uint16_t kDpb = 0x45;    // far pointer
inline constexpr uint16_t kStartCluster = 0x49;
inline constexpr uint16_t kRedirector = 0x4B;  // 32 bits: the redirector's own
inline constexpr uint16_t kRootOffset = 0x4F;  // word: offset in kPath of the root's backslash
inline constexpr uint16_t kEntrySize = 0x58;
inline constexpr uint16_t kPathSize = 67;
inline constexpr uint16_t kRemote = 0x8000;
inline constexpr uint16_t kPhysical = 0x4000;
inline constexpr uint16_t kJoined = 0x2000;
inline constexpr uint16_t kSubstituted = 0x1000;
}  // namespace cds

// A directory entry (32 bytes), as a redirector leaves the one it found in the swappable data
// area.
namespace direntry {
inline constexpr uint16_t kName = 0x00;  // 11 bytes, FCB form
inline constexpr uint16_t kAttribute = 0x0B;
inline constexpr uint16_t kTime = 0x16;
inline constexpr uint16_t kDate = 0x18;
inline constexpr uint16_t kCluster = 0x1A;
inline constexpr uint16_t kSize = 0x1C;  // 32 bits
inline constexpr uint16_t kEntrySize = 0x20;
}  // namespace direntry

// The search data block: the first 21 bytes of the disk transfer area of 4Eh and 4Fh.
namespace sdb {
inline constexpr uint16_t kDrive = 0x00;       // byte: drive (0 = A:) with kRemoteSearch, for a remote drive
inline constexpr uint16_t kTemplate = 0x01;    // 11 bytes
inline constexpr uint16_t kAttributes = 0x0C;  // byte: the mask
inline constexpr uint16_t kEntry = 0x0D;       // word: the next entry
inline constexpr uint16_t kOwn = 0x0F;         // 6 bytes: a redirector's own (where the directory is)
inline constexpr uint8_t kRemoteSearch = 0x80;
}  // namespace sdb

// The network redirector: INT 2Fh AX=1100h + the subfunction, called by DOS for a drive whose
// CDS is remote. The redirector answers CF clear, or CF set with the DOS error code in AX.
// The path is in the SDA (kFileName1, and kFileName2 for a rename), the drive's CDS in SDA
// kCurrentCds; the calls on an open file get ES:DI = its SFT entry. Where DOS pushes a word
// on the stack for the redirector (the open mode of kOpen, the attributes of kCreate and
// kSetAttributes), this kernel, which has no stack to push on, passes it in CX.
namespace redir {
inline constexpr uint8_t kFunction = 0x11;         // AH
inline constexpr uint8_t kInstallCheck = 0x00;     // AL = FFh back when installed
inline constexpr uint8_t kRemoveDirectory = 0x01;  // kFileName1
inline constexpr uint8_t kMakeDirectory = 0x03;    // kFileName1
inline constexpr uint8_t kChangeDirectory = 0x05;  // kFileName1 is a directory: CF clear (DOS updates the CDS)
inline constexpr uint8_t kClose = 0x06;            // ES:DI = SFT; the redirector lowers its kRefs by one
inline constexpr uint8_t kCommit = 0x07;           // ES:DI = SFT
inline constexpr uint8_t kRead = 0x08;   // ES:DI = SFT, CX bytes to the SDA's DTA; CX = bytes read, kPosition moved
inline constexpr uint8_t kWrite = 0x09;  // ES:DI = SFT, CX bytes from the SDA's DTA; CX = bytes written
inline constexpr uint8_t kDiskInfo =
    0x0C;  // ES:DI = CDS; AL sectors per cluster, AH media, BX clusters, CX bytes per sector, DX free clusters
inline constexpr uint8_t kSetAttributes = 0x0E;  // kFileName1, CX = attributes
inline constexpr uint8_t kGetAttributes = 0x0F;  // kFileName1; AX attributes, BX:DI size, CX time, DX date
inline constexpr uint8_t kRename = 0x11;         // kFileName1 to kFileName2
inline constexpr uint8_t kDelete = 0x13;         // kFileName1
inline constexpr uint8_t kOpen = 0x16;           // ES:DI = SFT to fill, kFileName1, CX = open mode
inline constexpr uint8_t kCreate = 0x17;         // ES:DI = SFT to fill, kFileName1, CX = attributes
inline constexpr uint8_t kFindFirst =
    0x1B;  // kFileName1, kFcbName1, kSearchAttributes; fills the DTA's SDB and kFoundEntry
inline constexpr uint8_t kFindNext = 0x1C;     // the DTA's SDB; as kFindFirst
inline constexpr uint8_t kSeekFromEnd = 0x21;  // ES:DI = SFT, CX:DX = offset from the end; DX:AX = position
inline constexpr uint8_t kExtendedOpen =
    0x2E;  // ES:DI = SFT to fill, kFileName1, kExtOpen*; CX = 1 opened, 2 created, 3 replaced
}  // namespace redir

// The CD-ROM extensions of a CD-ROM redirector: INT 2Fh AX=1500h + the subfunction.
namespace cdrom {
inline constexpr uint8_t kFunction = 0x15;      // AH
inline constexpr uint8_t kDriveCount = 0x00;    // BX = CD-ROM drive letters, CX = the first (0 = A:)
inline constexpr uint8_t kDriveCheck = 0x0B;    // CX = drive (0 = A:); AX <> 0 for a CD-ROM drive, BX = kSignature
inline constexpr uint8_t kDriveLetters = 0x0D;  // ES:BX = a byte per drive, its number (0 = A:)
inline constexpr uint8_t kSendRequest = 0x10;   // CX = drive, ES:BX = request header; sent to its driver and unit
inline constexpr uint16_t kSignature = 0xADAD;
}  // namespace cdrom

// The list of lists (52h: ES:BX): offsets from where it points.
namespace lol {
inline constexpr uint16_t kFirstDpb = 0x00;
inline constexpr uint16_t kFirstSft = 0x04;
inline constexpr uint16_t kClock = 0x08;
inline constexpr uint16_t kCon = 0x0C;
inline constexpr uint16_t kMaxSector = 0x10;
inline constexpr uint16_t kCds = 0x16;
inline constexpr uint16_t kBlockDevices = 0x20;
inline constexpr uint16_t kLastDrive = 0x21;
inline constexpr uint16_t kNulDevice = 0x22;  // the NUL device header, first of the chain
}  // namespace lol

// Device drivers.
namespace dosdev {

// Device header: next far pointer (FFFFh:FFFFh ends the chain), attribute, strategy offset,
// interrupt offset, 8-byte name. A CD-ROM driver's header goes on for four bytes more.
inline constexpr uint16_t kHdrNext = 0x00;
inline constexpr uint16_t kHdrAttribute = 0x04;
inline constexpr uint16_t kHdrStrategy = 0x06;
inline constexpr uint16_t kHdrInterrupt = 0x08;
inline constexpr uint16_t kHdrName = 0x0A;
inline constexpr uint16_t kHeaderSize = 0x12;
inline constexpr uint16_t kHdrReserved = 0x12;     // CD-ROM: word, 0
inline constexpr uint16_t kHdrDriveLetter = 0x14;  // CD-ROM: byte, filled in by the redirector
inline constexpr uint16_t kHdrUnits = 0x15;        // CD-ROM: byte
inline constexpr uint16_t kCdHeaderSize = 0x16;
inline constexpr uint16_t kNameSize = 8;

// Attribute word.
inline constexpr uint16_t kAttrCharacter = 0x8000;
inline constexpr uint16_t kAttrIoctl = 0x4000;
inline constexpr uint16_t kAttrOpenClose = 0x0800;  // DOS sends it open and close requests
inline constexpr uint16_t kAttrStdin = 0x0001;
inline constexpr uint16_t kAttrStdout = 0x0002;
inline constexpr uint16_t kAttrNul = 0x0004;
inline constexpr uint16_t kAttrClock = 0x0008;
inline constexpr uint16_t kAttrSpecial = 0x0010;

// Request header: length, unit, command, status word, then the fields of the command.
inline constexpr uint16_t kReqLength = 0x00;       // byte
inline constexpr uint16_t kReqUnit = 0x01;         // byte
inline constexpr uint16_t kReqCommand = 0x02;      // byte
inline constexpr uint16_t kReqStatus = 0x03;       // word
inline constexpr uint16_t kReqMedia = 0x0D;        // byte: media descriptor; the character read by peek
inline constexpr uint16_t kReqTransfer = 0x0E;     // far pointer: buffer or IOCTL control block
inline constexpr uint16_t kReqCount = 0x12;        // word: bytes, or sectors for READ LONG
inline constexpr uint16_t kReqStartSector = 0x14;  // 32 bits for READ LONG
inline constexpr uint8_t kReqReadWriteSize = 0x16;
// READ LONG's own fields.
inline constexpr uint16_t kReqAddressing = 0x0D;  // byte: 0 = logical (HSG) sector numbers
inline constexpr uint16_t kReqReadMode = 0x18;    // byte: 0 = cooked
inline constexpr uint16_t kReqInterleave = 0x19;
inline constexpr uint16_t kReqSkip = 0x1A;
inline constexpr uint8_t kReqIoctlSize = 0x1A;
inline constexpr uint8_t kReqReadLongSize = 0x1B;

// Status word: done, busy and error bits, the error code in the low byte.
inline constexpr uint16_t kStatusError = 0x8000;
inline constexpr uint16_t kStatusBusy = 0x0200;
inline constexpr uint16_t kStatusDone = 0x0100;
inline constexpr uint16_t kStatusCode = 0x00FF;

// Error codes of the status word.
inline constexpr uint8_t kErrUnknownUnit = 0x01;
inline constexpr uint8_t kErrUnknownCommand = 0x03;
inline constexpr uint8_t kErrSectorNotFound = 0x08;
inline constexpr uint8_t kErrReadFault = 0x0B;
inline constexpr uint8_t kErrGeneral = 0x0C;

enum Command : uint8_t {
  kCmdInit = 0,
  kCmdIoctlInput = 3,
  kCmdInput = 4,
  kCmdPeek = 5,
  kCmdInputStatus = 6,
  kCmdInputFlush = 7,
  kCmdOutput = 8,
  kCmdOutputVerify = 9,
  kCmdOutputStatus = 10,
  kCmdOutputFlush = 11,
  kCmdIoctlOutput = 12,
  kCmdOpen = 13,
  kCmdClose = 14,
  kCmdReadLong = 128,  // CD-ROM
};

// CD-ROM IOCTL input: the first byte of the control block.
inline constexpr uint8_t kIoctlHeaderAddress = 0;
inline constexpr uint8_t kIoctlDriveBytes = 5;
inline constexpr uint8_t kIoctlDeviceStatus = 6;
inline constexpr uint8_t kIoctlSectorSize = 7;
inline constexpr uint8_t kIoctlVolumeSize = 8;
inline constexpr uint8_t kIoctlMediaChanged = 9;
inline constexpr uint8_t kIoctlAudioDiskInfo = 10;
inline constexpr uint8_t kIoctlAudioTrackInfo = 11;
inline constexpr uint8_t kIoctlAudioStatus = 15;

}  // namespace dosdev

// IOCTL 4400h: the device information word.
namespace dosinfo {
inline constexpr uint16_t kDevice = 0x0080;
inline constexpr uint16_t kNotEof = 0x0040;      // devices: not at end of input
inline constexpr uint16_t kRaw = 0x0020;         // devices: binary mode
inline constexpr uint16_t kNotWritten = 0x0040;  // files: not written since opened
inline constexpr uint16_t kRemote = 0x8000;      // files: on a remote drive
inline constexpr uint16_t kDrive = 0x003F;       // files: the drive (0 = A:)
}  // namespace dosinfo

}  // namespace pc

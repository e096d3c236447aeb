// DOS file access as the language runtime gives it: untyped files read and written byte-wise,
// text-file lines for the media hint file, creating and erasing files. Everything goes through
// INT 21h with the services' transfer area as the buffer DOS sees.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/services/services.h"
#include "editor/shortstr.h"

namespace kavelo {

struct DosFile {
  uint16_t Handle = 0xFFFF;
  bool IsOpen = false;
  // The position DOS reported at the last seek when no read or write has moved it since; -1
  // when it is not known. FilePos answers from it without asking DOS again.
  int32_t KnownPos = -1;
  // Text reading (ReadTextLine) keeps its own buffer; a file is read either as text or with
  // BlockRead, not both.
  std::array<uint8_t, 128> TextBuf{};
  uint16_t TextPos = 0;
  uint16_t TextEnd = 0;
  bool TextEof = false;
  // The first thing that went wrong with the file, its open included: DOS's error code, or
  // kDiskFull for a write that DOS took only in part; 0 while all went well.
  uint16_t Error = 0;
};

// DOS reports a full disk as a write of fewer bytes than asked; the file's Error then holds
// the code DOS 4 and later give a full disk.
inline constexpr uint16_t kDiskFull = 39;

// Opens an existing file read-only (INT 21h AX=3D00h); false when DOS refuses.
bool OpenFile(Services& svc, DosFile& F, const ShortStr& Path);
// Whether the open handle is a character device (IOCTL AX=4400h): a name such as CLOCK$.TXT
// or CON.LST opens the device of that name, whatever its directory and extension.
bool IsCharacterDevice(Services& svc, const DosFile& F);
// Creates the file, or empties an existing one, for writing (AH=3Ch); false when DOS refuses.
bool CreateFile(Services& svc, DosFile& F, const ShortStr& Path);
// Opens an existing file for writing after its last byte (AX=3D01h, then a seek to the end);
// false when DOS refuses.
bool AppendFile(Services& svc, DosFile& F, const ShortStr& Path);
// Up to Count bytes into Buf; the number read, 0 at the end of the file or on an error.
int BlockRead(Services& svc, DosFile& F, void* Buf, int Count);
// One read of up to Count bytes (at most kXferBufferBytes) left where DOS put them, in the
// transfer buffer: a view of them that holds until the next call of the services; empty at
// the end of the file or on an error.
std::string_view BlockReadInPlace(Services& svc, DosFile& F, int Count);
// The number of bytes written, 0 on an error.
int BlockWrite(Services& svc, DosFile& F, const void* Buf, int Count);
// The position from the start of the file; -1 when the file is not open.
int32_t AskFilePos(Services& svc, DosFile& F);  // asks DOS (AX=4201h)
inline int32_t FilePos(Services& svc, DosFile& F) {
  return F.IsOpen && F.KnownPos >= 0 ? F.KnownPos : AskFilePos(svc, F);
}
int32_t FileSize(Services& svc, DosFile& F);
void Seek(Services& svc, DosFile& F, int32_t Pos);
// Closes the file; F.Error, or else the close's own error (0 when all went well).
uint16_t CloseFile(Services& svc, DosFile& F);
// Removes a file (AH=41h); false when DOS refuses, with its error code in DosError.
bool EraseFile(Services& svc, const ShortStr& Path);
// Renames a file within its drive (AH=56h); false when DOS refuses (the new name is taken,
// say), with its error code in DosError.
bool RenameFile(Services& svc, const ShortStr& From, const ShortStr& To);

// Text files. ReadTextLine reads the next line up to CR LF, CR or LF (at most its first 255
// characters; Ctrl-Z ends the file); false, with Line empty, when nothing is left.
bool ReadTextLine(Services& svc, DosFile& F, ShortStr& Line);
// S, and for WriteTextLine CR LF after it.
void WriteTextStr(Services& svc, DosFile& F, const ShortStr& S);
void WriteTextLine(Services& svc, DosFile& F, const ShortStr& S);

}  // namespace kavelo

// The catalogue's line reader: 246-byte pieces read byte-wise, with a seek back to just after
// the line's terminator, so that no buffer beyond one text is needed.
#include <cstring>

#include "editor/catalogue/catalogue.h"
#include "editor/kavelo.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"

namespace kavelo {

bool OpenCatalogueFile(Kavelo& k, DosFile& F, const ShortStr& Path) {
  if (!FileExists(k.svc, Path) || !OpenFile(k.svc, F, Path)) return false;
  if (!IsCharacterDevice(k.svc, F)) return true;
  // F is already open here, so it is closed before the name is reported as missing.
  CloseFile(k.svc, F);
  return false;
}

int16_t ReadFileLine(Kavelo& k, DosFile& F, ShortStr& Line) {
  StepStandby(k);
  const int32_t start = FilePos(k.svc, F);
  const std::string_view piece = BlockReadInPlace(k.svc, F, kLinePiece);
  const char* buf = piece.data();
  const int got = int(piece.size());
  if (got <= 0 || start < 0) {
    Line = ShortStr();
    return -1;
  }
  const void* lf = std::memchr(buf, '\n', size_t(got));
  const int beforeLf = lf ? int(static_cast<const char*>(lf) - buf) : got;
  // Searching only before the LF makes the earlier terminator win: "ab\rcd\n" gives i = 2.
  const void* cr = std::memchr(buf, '\r', size_t(beforeLf));
  const int i = cr ? int(static_cast<const char*>(cr) - buf) : beforeLf;
  Line.assign(piece.substr(0, size_t(i)));
  // Stays 0 also for a last line without terminator, however short; the next call returns -1.
  int16_t result = 0;
  int terminator = 0;
  if (i < got) {
    terminator = 1;
    if (buf[i] == '\r') {
      if (i + 1 < got) {
        if (buf[i + 1] == '\n') terminator = 2;
      } else {
        // The CR is the piece's last byte, so its LF may lie just beyond; left unnoticed, it would
        // come back as an empty line.
        char next = 0;
        if (BlockRead(k.svc, F, &next, 1) == 1 && next == '\n') terminator = 2;
      }
    }
    result = 1;
  }
  // From start 100, "AB" with CR LF seeks to 104.
  Seek(k.svc, F, start + Line.length() + terminator);
  return result;
}

}  // namespace kavelo

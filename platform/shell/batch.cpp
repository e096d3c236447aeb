/*
 * Reads a batch file a line at a time and expands the percent signs in a line. readBatchLine opens
 * the file anew on each call and seeks to batch.offset, so that offset is the reader's whole
 * position and changing it is a jump. findLabel runs the same reader over a copy from the start
 * and gives an offset to jump to.
 */
#include "platform/shell/batch.h"

#include "platform/shell/command_line.h"

namespace pc::shell {

namespace {
constexpr char kEndOfFile = 0x1A;
}  // namespace

dosrt::DosResult<std::optional<std::string>> readBatchLine(dosrt::Runtime& dos, BatchFile& batch) {
  auto opened = dos.open(batch.path, dosrt::kRead);
  if (!opened) return failure(opened.error());
  dosrt::OpenHandle file(dos, *opened);
  // A name such as CON.BAT opens a character device, no file: the console would wait for keys.
  auto info = dos.deviceInfo(file.get());
  if (!info) return failure(info.error());
  if (*info & dosinfo::kDevice) return failure(doserr::kFileNotFound);
  if (auto moved = dos.seek(file.get(), int32_t(batch.offset), dosrt::Origin::Start); !moved)
    return failure(moved.error());
  std::string line;
  // `any` tells an empty line, which is returned as an empty string, from the end of the file,
  // which gives no line.
  bool any = false, cr = false, ended = false;
  uint32_t used = 0;
  while (!ended) {
    auto piece = dos.readPiece(file.get());
    if (!piece) return failure(piece.error());
    if (piece->empty()) break;
    size_t i = 0;
    for (; i < piece->size() && !ended; ++i) {
      char c = (*piece)[i];
      // `cr` outlives the piece, so a CR and LF split between two reads still make one line end.
      if (cr) {  // after a CR, an LF belongs to the same line end
        ended = true;
        // Steps back so that the loop's ++i leaves this character uncounted; it begins the next
        // line. At i = 0 the unsigned value wraps and the ++i brings it back to 0.
        if (c != '\n') --i;
      } else if (c == kEndOfFile) {
        if (!any) return std::optional<std::string>();
        // The offset stops on the Ctrl-Z itself, so the next call meets it first and reports the
        // end.
        batch.offset += used + uint32_t(i);
        return std::optional<std::string>(std::move(line));
      } else if (c == '\r') {
        any = cr = true;
      } else if (c == '\n') {
        any = ended = true;
      } else {
        any = true;
        // Characters past the limit are dropped but still counted in `used`, so the next call
        // starts at the next line.
        if (line.size() < kMaxLine) line.push_back(c);
      }
    }
    used += uint32_t(i);
  }
  if (!any) return std::optional<std::string>();
  batch.offset += used;
  return std::optional<std::string>(std::move(line));
}

dosrt::DosResult<std::optional<uint32_t>> findLabel(dosrt::Runtime& dos, const BatchFile& batch,
                                                    std::string_view label) {
  // Labels differ only in their first eight characters: FINISHED1 also finds :FINISHED2. `label`
  // comes without its colon.
  std::string wanted = upperCase(label.substr(0, 8));
  BatchFile scan = batch;
  scan.offset = 0;
  for (;;) {
    auto line = readBatchLine(dos, scan);
    if (!line) return failure(line.error());
    if (!*line) return std::optional<uint32_t>();
    std::string text = trim(**line);
    if (text.empty() || text[0] != ':') continue;
    size_t end = 1;
    while (end < text.size() && !isBlank(text[end]) && text[end] != ',' && text[end] != ';' && text[end] != '=' &&
           text[end] != '+')
      ++end;
    // Reading the label's line has already moved scan.offset past it, so this is the start of the
    // line after.
    if (upperCase(text.substr(1, std::min<size_t>(end - 1, 8))) == wanted) return std::optional<uint32_t>(scan.offset);
  }
}

std::string substituteArguments(std::string_view line, const std::vector<std::string>& args, const Lookup& lookup) {
  std::string out;
  for (size_t i = 0; i < line.size() && out.size() < kMaxLine; ++i) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out.push_back(c);
      continue;
    }
    char n = line[i + 1];
    if (n == '%') {
      out.push_back('%');
      ++i;
    } else if (n >= '0' && n <= '9') {
      size_t k = size_t(n - '0');
      // %0 is args[0]; a number with no argument becomes nothing. Digits are tried before names,
      // so %1X% is argument 1 followed by "X%".
      if (k < args.size()) out.append(args[k], 0, kMaxLine - out.size());
      ++i;
    } else if (size_t end = line.find('%', i + 1); lookup && end != std::string_view::npos && end > i + 1) {
      // For "%PATH%" at i = 0, end is 5 and the name is the 4 characters between. An unknown name
      // becomes nothing, and percent signs inside the value are not expanded again.
      std::string value = lookup(upperCase(line.substr(i + 1, end - i - 1))).value_or("");
      out.append(value, 0, kMaxLine - std::min(kMaxLine, out.size()));
      i = end;
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > kMaxLine) out.resize(kMaxLine);
  return out;
}

}  // namespace pc::shell

// Text files as the language runtime keeps them (the program's standard output and input), and
// the screen device they can be assigned to: what is written appears at the toolkit's cursor,
// what is read is typed in the line editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/shortstr.h"
#include "editor/toolkit/toolkit.h"

namespace kavelo {

// Makes F the screen device (handle FFFFh, closed, name "CRT").
void AssignCrtDevice(Toolkit& tk, TextFile& f);
// Makes F a text file on an open DOS handle (0 standard input, 1 standard output), closed.
void AssignDosHandle(TextFile& f, uint16_t handle);

// Opening: for reading, for writing, for appending (which the screen device takes as writing).
void ResetText(Toolkit& tk, TextFile& f);
void RewriteText(Toolkit& tk, TextFile& f);
void AppendText(Toolkit& tk, TextFile& f);
void CloseText(Toolkit& tk, TextFile& f);

// Writes the bytes through the buffer; the file's flush routine runs at the end of each write.
void WriteTo(Toolkit& tk, TextFile& f, std::string_view bytes);
void WriteLnTo(Toolkit& tk, TextFile& f, std::string_view bytes);
// Reads one line (without its line end); at the end of the input the text read so far.
ShortStr ReadLnFrom(Toolkit& tk, TextFile& f);

}  // namespace kavelo

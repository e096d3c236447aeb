// The one-line text field and the line input of the text device.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"
#include "editor/toolkit/toolkit.h"

namespace kavelo {

// Edits S in a field of Width columns from the cursor, at most MaxLen characters; returns true
// when Enter ended it. E holds the last event.
bool EditLine(Toolkit& tk, ShortStr& s, bool reset, uint8_t maxLen, uint8_t width, InputEvent& e);

// Reads one line typed by the user into buffer (size bytes), ending it with CR LF; the count
// of bytes stored.
int ReadLine(Toolkit& tk, uint8_t* buffer, int size);

}  // namespace kavelo

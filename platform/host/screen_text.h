// The text screen as plain text for files and pipes.
#pragma once

#include <string>

#include "platform/bios/bios.h"

namespace pc {

// Every row as UTF-8, trailing blanks removed, each ended by a newline.
std::string screenText(const TextScreen& screen);
// Every row as two upper-case hexadecimal digits per cell (its attribute byte), each row
// ended by a newline.
std::string screenAttributes(const TextScreen& screen);
// The rows down to the last one that is not blank, as screenText writes them; empty when the
// whole screen is blank.
std::string screenTextUsed(const TextScreen& screen);
// Whether the screen ends as a console's does: some text, and below it the cursor, shown, on
// an empty row (where a prompt would go).
bool endsAsConsole(const TextScreen& screen);

}  // namespace pc

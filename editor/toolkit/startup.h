// The toolkit's start-up and its exit handler.
#pragma once

#include "editor/toolkit/toolkit.h"

namespace kavelo {

// The language runtime's start as far as the toolkit is concerned: where its handler code and
// text-file buffers go, and standard output and input on DOS's handles 1 and 0.
void AttachToolkit(Toolkit& tk, const ToolkitPlace& place);

// Hooks vectors 05h, 09h, 15h, 1Bh and 23h, puts ExitToolkit in front of the program's exit
// chain, moves standard output and input onto the screen device and reads the screen's state.
void InitToolkit(Toolkit& tk);
// Undoes InitToolkit except for what was drawn; runs once, however the program ends.
void ExitToolkit(Toolkit& tk);

}  // namespace kavelo

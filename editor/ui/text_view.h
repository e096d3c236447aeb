// The scrolling text views inside the main box (the help and the pending changes): the pager
// places their lines from PagerOffset on, Up and Down scroll, any other key closes.
#pragma once

namespace kavelo {

struct Kavelo;

// Clears the main box for a view: the title, the backdrop and the box in BoxAttr, the window
// inside the frame, and the pager from its start.
void OpenTextView(Kavelo& k);
// Waits for the next event and acts on a key: Up and Down scroll (or, at the end, throw away
// the keys typed ahead), any other key closes. True when the view closes.
bool TextViewKey(Kavelo& k);

}  // namespace kavelo

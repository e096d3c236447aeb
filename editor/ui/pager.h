// The text pager that the editor's text views share: long texts broken into lines at blanks,
// either placed in a scrolling view inside the current window or written page by page with a
// key prompt.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"

namespace kavelo {

struct Kavelo;

void ResetPager(Kavelo& k);
// Places T as one or more lines of at most the window's width - 1 characters.
void PagedLine(Kavelo& k, ShortStr T);

// The longest piece of T to put on one line of at most n characters: n, or up to and including
// the last blank within the first n characters when that blank is at position 2 or later.
int PieceLength(const ShortStr& T, int n);

}  // namespace kavelo

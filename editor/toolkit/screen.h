// Screen, window, cursor and colours: writing and reading cells, clearing and scrolling the
// current window, the hardware cursor and its shape.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"
#include "editor/toolkit/toolkit.h"

namespace kavelo {

void InitScreen(Toolkit& tk);
void SetWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
uint8_t WindowWidth(Toolkit& tk);
uint8_t WindowHeight(Toolkit& tk);
void GotoXY(Toolkit& tk, uint8_t x, uint8_t y);
uint8_t WhereX(Toolkit& tk);
uint8_t WhereY(Toolkit& tk);

void ClearRegion(Toolkit& tk, CellPos topLeft, CellPos bottomRight);
void ClearWindow(Toolkit& tk);
void ClearToEol(Toolkit& tk);
void NewLine(Toolkit& tk);
void LineFeed(Toolkit& tk);
void WriteChar(Toolkit& tk, char ch);
void WriteText(Toolkit& tk, const ShortStr& s);
void WriteLine(Toolkit& tk, const ShortStr& s);
uint16_t ReadCell(Toolkit& tk);
void SyncCursor(Toolkit& tk);

void SetTextColor(Toolkit& tk, uint8_t n);
void SetTextBackground(Toolkit& tk, uint8_t n);

uint16_t GetCursorShape(Toolkit& tk);
void SetCursorShape(Toolkit& tk, uint16_t shape);
void HideCursor(Toolkit& tk);
void OverwriteCursor(Toolkit& tk);
void InsertCursor(Toolkit& tk);

// --- for the toolkit's own routines -------------------------------------------------------

// Moves the toolkit's cursor to a screen cell (0-based), and the hardware cursor with it when
// CursorFollows is set.
void MoveCursor(Toolkit& tk, CellPos p);
// A screen cell (0-based) read or written without moving any cursor and without the hooks.
uint16_t GetCell(Toolkit& tk, CellPos p);
void PutCell(Toolkit& tk, CellPos p, uint8_t ch, uint8_t attr);
// The hooks around a routine that changes or reads the screen, each guarded against reentry.
void BeforeDraw(Toolkit& tk);
void AfterDraw(Toolkit& tk);

// The colour names of the theme settings, by colour number 0-15.
const char* ColorName(uint8_t n);

}  // namespace kavelo

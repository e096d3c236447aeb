/*
 * Turns a DOS error code into a short phrase by searching a constant table from the top, and falls
 * back to the number itself for a code that has no entry.
 */
#include "editor/services/dos_errors.h"

#include "editor/services/strings.h"

namespace kavelo {

namespace {

struct ErrorWords {
  uint16_t code;
  const char* words;
};

// The codes that file work can give, in the words of DOS's own messages.
constexpr ErrorWords kErrorWords[] = {
    {1, "invalid function"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {8, "not enough memory"},
    {12, "invalid access code"},
    {15, "invalid drive"},
    {16, "the current directory cannot be removed"},
    {17, "not the same device"},
    {19, "the disk is write-protected"},
    {20, "unknown unit"},
    {21, "the drive is not ready"},
    {23, "data error"},
    {25, "seek error"},
    {26, "unknown media type"},
    {27, "sector not found"},
    {29, "write fault"},
    {30, "read fault"},
    {31, "general failure"},
    {32, "sharing violation"},
    {33, "lock violation"},
    {34, "invalid disk change"},
    {39, "the disk is full"},
    {80, "the file exists"},
    {82, "cannot make the directory entry"},
    {83, "fail on INT 24h"},
};

}  // namespace

ShortStr DosErrorText(uint16_t Code) {
  // The first match wins, so a second entry for the same code would never be reached. Success has
  // no entry: 0 would come out as "DOS error 0", so callers should test for it beforehand.
  for (const ErrorWords& e : kErrorWords)
    if (e.code == Code) return e.words;
  return "DOS error " + IntToStr(Code);
}

}  // namespace kavelo

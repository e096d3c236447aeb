// COMMAND.COM's messages, as MS-DOS 6.22 prints them. A message that names what it is about
// ("File not found - X.TXT") is its text, " - " and the name (see withName).
#pragma once

#include <string>
#include <string_view>

namespace pc::shell::msg {

// These are views, and two views cannot be joined with "+", so code that builds a line turns one
// into a std::string first.
inline constexpr std::string_view kBadCommand = "Bad command or file name";
// DIR and DEL print it bare; TYPE adds the path through withName.
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory";
// REN uses it both when no file matches and when DOS refuses a rename.
inline constexpr std::string_view kDuplicateOrNotFound = "Duplicate file name or file not found";
// DEL prints it once for each file it could not remove, so it can appear several times for one
// command.
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kLabelNotFound = "Label not found";
// Also VOL's answer to a parameter that is not a letter and a colon.
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kInvalidSwitch = "Invalid switch";
// The name added is the first parameter too many: the second for DIR, DEL or TYPE, the third for
// REN.
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
// REN's answer to a new name that holds a "\" or a ":".
inline constexpr std::string_view kInvalidParameter = "Invalid parameter";
inline constexpr std::string_view kUnableToCreateDirectory = "Unable to create directory";
// One text for every refusal by DOS, since RD does not look at the cause; the line break is part
// of it.
inline constexpr std::string_view kCannotRemoveDirectory = "Invalid path, not directory,\r\nor directory not empty";
inline constexpr std::string_view kRemoveCurrentDirectory = "Attempt to remove current directory";
inline constexpr std::string_view kFilesCopied = "file(s) copied";  // after the count, right-aligned in 9
inline constexpr std::string_view kCopyOntoItself = "File cannot be copied onto itself";
inline constexpr std::string_view kContentLost = "Content of destination lost before copy";
// TYPE gives this for a wildcard, and kFileNotFound for a file that does not open.
inline constexpr std::string_view kInvalidFileName = "Invalid filename or file not found";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kOverwrite = "Overwrite ";  // then the name and kOverwriteChoice
inline constexpr std::string_view kOverwriteChoice = " (Yes/No/All)?";
inline constexpr std::string_view kDeleteAll = "All files in directory will be deleted!";
// Repeated until the answer is Y or N, while kDeleteAll above it is printed once.
inline constexpr std::string_view kAreYouSure = "Are you sure (Y/N)?";
// SET gives this when there is no "=" or no name before it.
inline constexpr std::string_view kSyntaxError = "Syntax error";
// Printed by setVariable when the strings pass the size limit or no block can be had for them.
inline constexpr std::string_view kOutOfEnvironment = "Out of environment space";
inline constexpr std::string_view kNoPath = "No Path";
inline constexpr std::string_view kEchoOn = "ECHO is on";
inline constexpr std::string_view kEchoOff = "ECHO is off";
inline constexpr std::string_view kPause = "Press any key to continue . . .";
inline constexpr std::string_view kTerminateBatch = "Terminate batch job (Y/N)? ";
inline constexpr std::string_view kBatchMissing = "Batch file missing";
inline constexpr std::string_view kForNested = "FOR cannot be nested";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kCurrentDate = "Current date is ";
inline constexpr std::string_view kEnterDate = "Enter new date (mm-dd-yy): ";
inline constexpr std::string_view kInvalidDate = "Invalid date";
inline constexpr std::string_view kCurrentTime = "Current time is ";
inline constexpr std::string_view kEnterTime = "Enter new time: ";
inline constexpr std::string_view kInvalidTime = "Invalid time";
inline constexpr std::string_view kVersion = "MS-DOS Version ";
// The spaces at both ends belong to the text, because the letter and the next part are joined on
// with nothing between: " Volume in drive C is GAMES".
inline constexpr std::string_view kVolumeIn = " Volume in drive ";  // then the letter, and one of:
inline constexpr std::string_view kVolumeIs = " is ";
inline constexpr std::string_view kVolumeNoLabel = " has no label";
inline constexpr std::string_view kDirectoryOf = " Directory of ";
// Its eight characters are counted in the width of 32 that commandDir gives the free space;
// another length would put the two byte counts out of line.
inline constexpr std::string_view kFilesTotal = " file(s)";
inline constexpr std::string_view kBytes = " bytes";
inline constexpr std::string_view kBytesFree = " bytes free";
// entryLine pads it to 13 columns, so a longer marker would push the date to the right.
inline constexpr std::string_view kDirMarker = "<DIR>";
inline constexpr std::string_view kInsufficientDiskSpace = "Insufficient disk space";
// Index 0 is Sunday, so a weekday used here must count from there and stay below 7.
inline constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "File not found - X.TXT".
inline std::string withName(std::string_view message, std::string_view name) {
  // The result owns its text, so it does not depend on how long the two views last.
  return std::string(message) + " - " + std::string(name);
}

}  // namespace pc::shell::msg

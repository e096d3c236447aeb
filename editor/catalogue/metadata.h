// Package metadata: the installed package's .LSM file, the media's package information .TXT
// file and the installed file list .LST, turned into versions, a summary and description lines.
#pragma once

#include "editor/catalogue/catalogue.h"

namespace kavelo {

// Reads CurrentPackage's metadata (and with WithFiles its file list).
void LoadPackageDetails(Kavelo& k, bool WithFiles);
// Makes CurrentPackage's description complete before it is shown.
void LoadFullDetails(Kavelo& k);
// Replaces CurrentPackage's description from one metadata file; nothing when it is missing.
void ReadMetadata(Kavelo& k, const ShortStr& Path);
// Appends a rule and the file names of a file list to CurrentPackage's description.
void AppendFileList(Kavelo& k, const ShortStr& Path);
// Tidies an author value: no quotes, single blanks, one "-at-" form turned into "@".
void CleanAuthor(ShortStr& S);
// Whether Line is a "Key:" line (letter case ignored); Value is what follows the colon.
bool GetField(const ShortStr& Line, const ShortStr& Key, ShortStr& Value);
// The size line of the description, "" when TotalSize is empty.
ShortStr SizeLine(Kavelo& k, const ShortStr& TotalSize, const ShortStr& TotalFiles, const ShortStr& SourceSize,
                  const ShortStr& SourceFiles, bool Locked);
bool VersionsDiffer(const CatalogueNode* P);
bool MediaVersionNewer(const CatalogueNode* P);

}  // namespace kavelo

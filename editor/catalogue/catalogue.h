// The package catalogue: groups, packages and description lines, all of them CatalogueNode
// records in doubly linked lists, with the catalogue's cursors and the routines every other
// catalogue part uses. The catalogue owns its nodes and reference entries as host objects; the
// links between them only point. KAVELO's fixed heap budget (Services::heap) decides whether
// each of them fits, as the 16-bit program's heap would.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "editor/object_store.h"
#include "editor/services/strref.h"
#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;
struct DosFile;

enum : uint8_t { StateOff = 0, StateMixed = 1, StateOn = 2, StateUpdate = 3, StateReplace = 4 };

// The node's name field: a length and 12 characters.
inline constexpr int kNodeNameMax = 12;

struct CatalogueNode {
  CatalogueNode* Prev = nullptr;
  CatalogueNode* Next = nullptr;
  CatalogueNode* Children = nullptr;
  ShortStr Name;  // at most kNodeNameMax characters
  uint8_t State = 0;
  uint8_t CommittedState = 0;
  StrRef Text;
  StrRef InstalledVersion;
  StrRef MediaVersion;
  bool NeedsLoad = true;
  bool Locked = false;
  bool VersionsChecked = false;
  uint32_t HeapAddress = 0;  // the node's block in the heap budget
  uint32_t Slot = 0;         // its place in Catalogue::Nodes
};

// The size of the node in the 16-bit program: three far pointers, the name field, two state
// bytes, three far pointers to texts and three flags.
inline constexpr uint32_t kNodeRecordSize = 3 * 4 + (1 + kNodeNameMax) + 2 + 3 * 4 + 3;
// A reference entry: a far pointer and a text reference.
inline constexpr uint32_t kReferenceEntrySize = 4 + 4;

struct ReferenceEntry {
  ReferenceEntry* Next = nullptr;
  StrRef Text;
  uint32_t HeapAddress = 0;
};

// The last description line that AppendText left, so that the next call on the same package
// need not walk to it. FreeNode forgets it when it frees any of the three.
struct OpenLine {
  const CatalogueNode* Owner = nullptr;
  const CatalogueNode* First = nullptr;  // Owner's first line then
  CatalogueNode* Last = nullptr;
};

// What ReleaseDescriptions knows of where description lines are, so that a walk need not pass
// again the packages that an earlier one emptied. A package is loaded when it has description
// lines or its NeedsLoad is clear. While Known, every loaded package is in one of the groups
// From..To (To null: through the last group; From null: in none), or is Spared, the package of
// SparedGroup that a walk kept as the current one. The walk itself and NoteDescribed keep it.
struct ReleaseCursor {
  bool Known = false;
  CatalogueNode* From = nullptr;
  CatalogueNode* To = nullptr;
  CatalogueNode* Spared = nullptr;
  CatalogueNode* SparedGroup = nullptr;
};

struct Catalogue {
  CatalogueNode* GroupList = nullptr;
  CatalogueNode* GroupListTail = nullptr;
  CatalogueNode* InstalledGroup = nullptr;
  CatalogueNode* CurrentGroup = nullptr;
  CatalogueNode* CurrentPackage = nullptr;
  ReferenceEntry* ReferenceList = nullptr;
  ShortStr MediaDir;
  ShortStr PackageInfoDir;

  // The owners of the host objects: every node made by NewNode until FreeNode, every entry of
  // the reference list until FreeReferenceList. Their texts belong to the services.
  ObjectStore<CatalogueNode> Nodes;
  std::deque<ReferenceEntry> ReferenceEntries;
  // The reference list's texts as the scan looks them up, kept with the list: every text, and
  // for every text without its first character the first character of the first entry that
  // has it. Host-side indexes over the entries' texts; they take nothing of the heap budget.
  std::unordered_set<std::string_view> ReferenceTexts;
  std::unordered_map<std::string_view, char> ReferenceMarks;
  OpenLine LastAppended;
  ReleaseCursor Release;
};

// A new unlinked node with the creation values; ends the program with 203 when the heap has no
// room for it.
CatalogueNode* NewNode(Kavelo& k, const ShortStr& Name, uint8_t State);
// Frees one node (its texts first); the caller has unlinked it.
void FreeNode(Kavelo& k, CatalogueNode* node);
// Opens a catalogue file (metadata, index, list) for reading; false when it does not exist or
// cannot be opened, and also when the name opens a character device (CLOCK$.TXT, CON.LST),
// which counts as missing: the clock answers every read and the console waits for keys, so
// such a "file" never ends.
bool OpenCatalogueFile(Kavelo& k, DosFile& F, const ShortStr& Path);
// Reads the next line: -1 at end of file, 1 for a whole line, 0 for a 246-byte piece of a
// longer one. CR LF, LF and CR all end a line.
int16_t ReadFileLine(Kavelo& k, DosFile& F, ShortStr& Line);
inline constexpr int kLinePiece = 246;
// Sorts a non-empty list by Name and sets Head and Tail to its new ends.
void SortNodeList(CatalogueNode*& Head, CatalogueNode*& Tail);
void FreeChildren(Kavelo& k, CatalogueNode* Node);
bool ReleaseDescriptions(Kavelo& k, int32_t Factor);
// Tells ReleaseDescriptions that package P has just become loaded (its first description line,
// or NeedsLoad cleared).
void NoteDescribed(Kavelo& k, CatalogueNode* P);
// Forgets what ReleaseDescriptions knows, for a change of the lists' order.
inline void ForgetReleaseCursor(Catalogue& c) { c.Release = ReleaseCursor(); }
bool EnsureMemory(Kavelo& k, int16_t Need);
void AppendText(Kavelo& k, CatalogueNode* Owner, const ShortStr& T, bool CloseLine);
// The last node of Owner's Children: its open description line; null when it has none.
CatalogueNode* LastLine(Kavelo& k, CatalogueNode* Owner);
void UpdateGroupState(Kavelo& k);
bool IsProtectedPackage(Kavelo& k, const ShortStr& Name);
// MX (screen columns - 1) - 2 * MarginX - 3.
int16_t DescriptionWidth(Kavelo& k);
// MX - 2 * MarginX - GroupWidth - 16.
int16_t SummaryWidth(Kavelo& k);
// The last column of the screen (79 on an 80-column screen).
int16_t ScreenMaxX(Kavelo& k);

// Replaces the reference with a heap copy of the text, freeing the old one first.
void SetNodeText(Kavelo& k, StrRef& ref, const ShortStr& text);

}  // namespace kavelo

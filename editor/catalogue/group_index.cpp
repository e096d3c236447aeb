// The group index reader.
#include "editor/catalogue/group_index.h"

#include "editor/kavelo.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

namespace {

// The line's first three TAB-separated fields, trimmed (the fourth is not used).
void SplitFields(const ShortStr& line, ShortStr (&f)[3]) {
  std::string_view rest = line.view();
  for (auto& field : f) {
    size_t tab = rest.find('\t');
    field = Trim(ShortStr(rest.substr(0, tab)));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
}

}  // namespace

void ReadGroupIndex(Kavelo& k, CatalogueNode* G) {
  if (!G || !EnsureMemory(k, 10240)) return;
  if (!G->NeedsLoad) return;
  G->NeedsLoad = false;
  // The installed group has no directory of its own: a top-level INDEX.LST of the media is
  // not its index.
  if (G->Name.empty()) return;
  const ShortStr path = k.cat.MediaDir + AddBackslash(G->Name) + "INDEX.LST";
  DosFile f;
  if (!OpenCatalogueFile(k, f, path)) return;
  ShortStr line;
  int16_t r;
  while ((r = ReadFileLine(k, f, line)) != -1) {
    if (Trim(line).empty()) continue;
    ShortStr field[3];
    SplitFields(line, field);
    const ShortStr key = UpperCase(field[0]);
    if (key == "QZ-REPOV1") SetNodeText(k, G->Text, ProperCase(field[2]));
    for (CatalogueNode* p = G->Children; p; p = p->Next) {
      if (p->Children || key != UpperCase(p->Name)) continue;
      if (p->Text.null()) SetNodeText(k, p->Text, field[2].left(SummaryWidth(k)));
      if (p->MediaVersion.null()) SetNodeText(k, p->MediaVersion, field[1]);
      AppendText(k, p, field[0] + " (" + field[1] + ")", true);
      AppendText(k, p, "", true);
      AppendText(k, p, field[2], r != 0);
      while (r == 0) {
        r = ReadFileLine(k, f, line);
        if (r == -1) {
          AppendText(k, p, "", true);  // a last line without terminator still ends its paragraph
          break;
        }
        AppendText(k, p, line, r != 0);
      }
      break;
    }
    if (r == -1) break;
  }
  CloseFile(k.svc, f);
}

}  // namespace kavelo

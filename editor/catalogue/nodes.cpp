// Node creation and release, list sorting, the memory guard, the description appender and the
// group state rule.
#include <algorithm>

#include "editor/catalogue/catalogue.h"
#include "editor/kavelo.h"
#include "editor/runtime.h"

namespace kavelo {

namespace {

// The position of the last blank among the first `count` characters of t; 0 when none is.
size_t LastBlank(std::string_view t, size_t count) {
  size_t at = t.substr(0, count).rfind(' ');
  return at == std::string_view::npos ? 0 : at + 1;
}

CatalogueNode* AppendLineAfter(Kavelo& k, CatalogueNode* ln) {
  CatalogueNode* n = NewNode(k, "", 0);
  n->Prev = ln;
  ln->Next = n;
  return n;
}

}  // namespace

CatalogueNode* NewNode(Kavelo& k, const ShortStr& Name, uint8_t State) {
  std::optional<uint32_t> block = k.svc.heap.Reserve(kNodeRecordSize);
  if (!block) Halt(k.m, 203);
  CatalogueNode* n = k.cat.Nodes.Make();
  n->Name.assign(Name.view().substr(0, kNodeNameMax));
  n->State = State;
  n->HeapAddress = *block;
  return n;
}

void FreeNode(Kavelo& k, CatalogueNode* node) {
  OpenLine& open = k.cat.LastAppended;
  if (node == open.Owner || node == open.First || node == open.Last) open = OpenLine();
  const ReleaseCursor& cur = k.cat.Release;
  if (node == cur.From || node == cur.To || node == cur.Spared || node == cur.SparedGroup) ForgetReleaseCursor(k.cat);
  FreeStrRef(k.svc, node->Text);
  FreeStrRef(k.svc, node->InstalledVersion);
  FreeStrRef(k.svc, node->MediaVersion);
  k.svc.heap.Release(node->HeapAddress, kNodeRecordSize);
  k.cat.Nodes.Free(node);
}

void SetNodeText(Kavelo& k, StrRef& ref, const ShortStr& text) {
  FreeStrRef(k.svc, ref);
  ref = NewStrRef(k.svc, text);
}

void SortNodeList(CatalogueNode*& Head, CatalogueNode*& Tail) {
  CatalogueNode* l = nullptr;  // the node inserted last
  CatalogueNode* n = Head;
  while (n) {
    CatalogueNode* next = n->Next;
    n->Prev = n->Next = nullptr;
    if (l) {
      while (l->Prev && n->Name < l->Name) l = l->Prev;
      while (l->Next && n->Name > l->Name) l = l->Next;
      if (n->Name < l->Name) {
        n->Prev = l->Prev;
        n->Next = l;
        if (l->Prev) l->Prev->Next = n;
        l->Prev = n;
      } else {
        n->Next = l->Next;
        n->Prev = l;
        if (l->Next) l->Next->Prev = n;
        l->Next = n;
      }
    }
    l = n;
    n = next;
  }
  if (!l) return;
  Head = Tail = l;
  while (Head->Prev) Head = Head->Prev;
  while (Tail->Next) Tail = Tail->Next;
}

void FreeChildren(Kavelo& k, CatalogueNode* Node) {
  CatalogueNode* c = Node->Children;
  while (c) {
    CatalogueNode* next = c->Next;
    FreeNode(k, c);
    StepStandby(k);
    c = next;
  }
  Node->Children = nullptr;
  Node->NeedsLoad = true;
}

namespace {

bool IsLoaded(const CatalogueNode* p) { return p->Children || !p->NeedsLoad; }

}  // namespace

// The walk from the head, as if it passed every package: FreeChildren for all but the current
// package, and after every package the test of the largest free block, made only when lines
// were freed since the last one (and at the first package). A group that holds no loaded
// package is not entered: passing it would only make the first test, if it came first.
bool ReleaseDescriptions(Kavelo& k, int32_t Factor) {
  Catalogue& c = k.cat;
  const Heap& heap = k.svc.heap;
  const int64_t enough = int64_t(Factor) * 10240;
  const ReleaseCursor was = c.Release;
  bool changed = true;
  bool inRange = false, pastRange = false, sparedSeen = false;
  CatalogueNode* stopped = nullptr;  // the group where enough was free
  CatalogueNode* spared = nullptr;
  CatalogueNode* sparedGroup = nullptr;
  for (CatalogueNode* g = c.GroupList; g && !stopped; g = g->Next) {
    if (g == was.From) inRange = true;
    if (was.Known && !inRange && g != was.SparedGroup) {
      if (g->Children) {
        if (changed && int64_t(heap.MaxAvail()) > enough) stopped = g;
        changed = false;
      }
    } else {
      for (CatalogueNode* p = g->Children; p; p = p->Next) {
        sparedSeen = sparedSeen || p == was.Spared;
        if (p != c.CurrentPackage) {
          changed = changed || p->Children;
          FreeChildren(k, p);
        } else if (IsLoaded(p)) {
          spared = p;
          sparedGroup = g;
        }
        if (changed && int64_t(heap.MaxAvail()) > enough) {
          stopped = g;
          break;
        }
        changed = false;
      }
    }
    if (inRange && g == was.To) {
      inRange = false;
      pastRange = true;
    }
  }

  // Loaded packages may be left in the group where the walk stopped and after it (only up to
  // the old range's end when that was known), and where the old spared package is when the
  // walk did not reach it.
  ReleaseCursor now;
  now.Known = true;
  if (stopped) {
    now.From = stopped;
    now.To = !was.Known ? nullptr : pastRange ? stopped : was.To;
  }
  now.Spared = spared;
  now.SparedGroup = sparedGroup;
  if (was.Known && was.Spared && !sparedSeen && was.Spared != spared) {
    if (!now.Spared) {
      now.Spared = was.Spared;
      now.SparedGroup = was.SparedGroup;
    } else if (!now.From) {
      now.From = now.To = was.SparedGroup;
    } else {
      now.To = nullptr;  // the old spared package's group lies after the walk's end
    }
  }
  c.Release = now;
  return heap.MaxAvail() > 20480;
}

void NoteDescribed(Kavelo& k, CatalogueNode* P) {
  ReleaseCursor& cur = k.cat.Release;
  if (!cur.Known || P == cur.Spared) return;
  const CatalogueNode* first = P;
  while (first->Prev) first = first->Prev;
  if (cur.From && (cur.From->Children == first || (cur.To && cur.To->Children == first))) return;
  bool inRange = false, pastRange = false;
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next) {
    if (g == cur.From) inRange = true;
    if (g->Children == first) {
      if (!cur.From)
        cur.From = cur.To = g;
      else if (pastRange)
        cur.To = g;
      else if (!inRange)
        cur.From = g;
      return;
    }
    if (inRange && g == cur.To) {
      inRange = false;
      pastRange = true;
    }
  }
  ForgetReleaseCursor(k.cat);  // P is in no group's list
}

bool EnsureMemory(Kavelo& k, int16_t Need) {
  const Heap& heap = k.svc.heap;
  if (int64_t(heap.MaxAvail()) >= 2 * int64_t(Need) && heap.MemAvail() >= 10240) return true;
  ReleaseDescriptions(k, 10);
  return int64_t(heap.MaxAvail()) > 2 * int64_t(Need);
}

CatalogueNode* LastLine(Kavelo& k, CatalogueNode* Owner) {
  CatalogueNode* first = Owner->Children;
  if (!first) return nullptr;
  const OpenLine& open = k.cat.LastAppended;
  CatalogueNode* ln = open.Owner == Owner && open.First == first ? open.Last : first;
  while (ln->Next) ln = ln->Next;
  return ln;
}

void AppendText(Kavelo& k, CatalogueNode* Owner, const ShortStr& T, bool CloseLine) {
  if (!EnsureMemory(k, 260)) return;
  CatalogueNode* ln = LastLine(k, Owner);
  if (!ln) {
    ln = NewNode(k, "", 0);
    Owner->Children = ln;
    NoteDescribed(k, Owner);
  }
  // A screen too narrow for any description still takes one character per line, so that the
  // loop always makes progress.
  const size_t width = size_t(std::max<int>(DescriptionWidth(k), 1));
  std::string_view rest = T.view();
  while (!rest.empty()) {
    const std::string_view l = StrRefView(ln->Text);
    // A text that does not fit is only broken inside the open line at one of its blanks; a
    // text that fits is joined to the line as it is.
    if (l.size() >= width) {
      ln = AppendLineAfter(k, ln);
      continue;
    }
    const size_t r = width - l.size();
    size_t n = rest.size() < r ? rest.size() : LastBlank(rest, r);
    if (n == 0) {
      if (!l.empty()) {
        ln = AppendLineAfter(k, ln);
        continue;
      }
      n = r;
    }
    ShortStr joined(l);
    joined.append(rest.substr(0, n));
    SetNodeText(k, ln->Text, joined);
    rest.remove_prefix(n);
  }
  if (CloseLine) ln = AppendLineAfter(k, ln);
  k.cat.LastAppended = {Owner, Owner->Children, ln};
}

void UpdateGroupState(Kavelo& k) {
  CatalogueNode* g = k.cat.CurrentGroup;
  if (!g) return;
  int count[5] = {0, 0, 0, 0, 0};
  for (CatalogueNode* p = g->Children; p; p = p->Next)
    if (p->State != StateMixed && p->State <= StateReplace) ++count[p->State];
  const int off = count[0], on = count[2], upd = count[3], rep = count[4];
  if (on + upd + rep == 0)
    g->State = StateOff;
  else if (off + upd + rep == 0)
    g->State = StateOn;
  else if (off + on + rep == 0)
    g->State = StateUpdate;
  else if (off + on + upd == 0)
    g->State = StateReplace;
  else
    g->State = StateMixed;
}

bool IsProtectedPackage(Kavelo& k, const ShortStr& Name) {
  return k.opt.RunMode == RunMode::Manager && (Name == "ROVANT" || Name == "KAVELO");
}

int16_t ScreenMaxX(Kavelo& k) { return k.tk.ScreenMax.x; }

int16_t DescriptionWidth(Kavelo& k) { return int16_t(ScreenMaxX(k) - 2 * k.theme.MarginX - 3); }

int16_t SummaryWidth(Kavelo& k) { return int16_t(ScreenMaxX(k) - 2 * k.theme.MarginX - k.theme.GroupWidth - 16); }

}  // namespace kavelo

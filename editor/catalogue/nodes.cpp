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
  n->Name = Name.left(kNodeNameMax);
  n->State = State;
  n->HeapAddress = *block;
  return n;
}

void FreeNode(Kavelo& k, CatalogueNode* node) {
  OpenLine& open = k.cat.LastAppended;
  if (node == open.Owner || node == open.First || node == open.Last) open = OpenLine();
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

bool ReleaseDescriptions(Kavelo& k, int32_t Factor) {
  const Heap& heap = k.svc.heap;
  bool enough = false;
  // The largest free block only changes when lines were freed, so it is measured again only
  // then (and after the first package).
  bool changed = true;
  for (CatalogueNode* g = k.cat.GroupList; g && !enough; g = g->Next) {
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      if (p != k.cat.CurrentPackage) {
        changed = changed || p->Children;
        FreeChildren(k, p);
      }
      if (changed && int64_t(heap.MaxAvail()) > int64_t(Factor) * 10240) {
        enough = true;
        break;
      }
      changed = false;
    }
  }
  return heap.MaxAvail() > 20480;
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

int16_t SummaryWidth(Kavelo& k) {
  return int16_t(ScreenMaxX(k) - 2 * k.theme.MarginX - k.theme.GroupWidth - 16);
}

}  // namespace kavelo

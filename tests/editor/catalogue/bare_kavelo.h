// A Kavelo on a bare stepped machine (no DOS), for the catalogue routines that need only the
// heap, the screen size, the theme and the options: node lists, descriptions, group states.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "editor/catalogue/catalogue.h"
#include "editor/kavelo.h"
#include "platform/machine/machine.h"

namespace kavelo::testing {

struct NoProgram : pc::Program {
  int main(pc::Machine&, pc::Regs&) override { return 0; }
};

struct BareKavelo {
  explicit BareKavelo(uint32_t heapBudget = Heap::kDefaultBudget) : k(m, program, heapBudget) {}
  pc::Machine m;
  NoProgram program;
  Kavelo k;

  // An unlinked list of nodes with these names, in this order.
  CatalogueNode* List(std::initializer_list<const char*> names) {
    CatalogueNode* head = nullptr;
    CatalogueNode* tail = nullptr;
    for (const char* n : names) {
      CatalogueNode* node = NewNode(k, n, 0);
      node->Prev = tail;
      (tail ? tail->Next : head) = node;
      tail = node;
    }
    return head;
  }
  // A group with packages in the given states, made the current group.
  CatalogueNode* GroupWithStates(std::initializer_list<int> states) {
    CatalogueNode* g = NewNode(k, "G", 0);
    CatalogueNode* tail = nullptr;
    for (int s : states) {
      CatalogueNode* p = NewNode(k, "P", uint8_t(s));
      p->Prev = tail;
      (tail ? tail->Next : g->Children) = p;
      tail = p;
    }
    AddGroup(g);
    k.cat.CurrentGroup = g;
    return g;
  }
  // Links a group at the tail of the group list (the catalogue frees it at the end).
  void AddGroup(CatalogueNode* g) {
    g->Prev = k.cat.GroupListTail;
    (k.cat.GroupListTail ? k.cat.GroupListTail->Next : k.cat.GroupList) = g;
    k.cat.GroupListTail = g;
  }
};

inline std::vector<std::string> Names(const CatalogueNode* n) {
  std::vector<std::string> out;
  for (; n; n = n->Next) out.push_back(n->Name.str());
  return out;
}

inline std::vector<std::string> Lines(const CatalogueNode* owner) {
  std::vector<std::string> out;
  for (const CatalogueNode* n = owner->Children; n; n = n->Next) out.push_back(StrRefText(n->Text).str());
  return out;
}

}  // namespace kavelo::testing

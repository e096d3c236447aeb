// A catalogue made by hand inside a test program: groups and packages with the states a test
// needs, linked as the start-up scan links them.
#pragma once

#include <string>

#include "editor/catalogue/catalogue.h"
#include "editor/kavelo.h"

namespace kavelo::testing {

// A group at the end of the group list.
inline CatalogueNode* AddGroup(Kavelo& k, const char* name) {
  CatalogueNode* g = NewNode(k, name, StateOff);
  g->Prev = k.cat.GroupListTail;
  (k.cat.GroupListTail ? k.cat.GroupListTail->Next : k.cat.GroupList) = g;
  k.cat.GroupListTail = g;
  return g;
}

// A package at the end of the group, with its State also committed.
inline CatalogueNode* AddPackage(Kavelo& k, CatalogueNode* group, const char* name, uint8_t state) {
  CatalogueNode* p = NewNode(k, name, state);
  p->CommittedState = state;
  CatalogueNode* tail = group->Children;
  while (tail && tail->Next) tail = tail->Next;
  p->Prev = tail;
  (tail ? tail->Next : group->Children) = p;
  return p;
}

// The catalogue's states, one group after another: "BASE=2[COMMAND=2 EDIT=2] UTIL=0[FIND=0]".
inline std::string States(Kavelo& k) {
  std::string out;
  for (const CatalogueNode* g = k.cat.GroupList; g; g = g->Next) {
    if (!out.empty()) out += ' ';
    out += g->Name.str() + "=" + std::to_string(g->State) + "[";
    for (const CatalogueNode* p = g->Children; p; p = p->Next)
      out += (p == g->Children ? "" : " ") + p->Name.str() + "=" + std::to_string(p->State);
    out += "]";
  }
  return out;
}

}  // namespace kavelo::testing

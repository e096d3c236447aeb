/*
 * Runs a harness body inside a simulated DOS program and gives it catalogues to read onto,
 * settings to vary and checks to end with. The Kavelo is a local of that program, so nothing of it
 * may be kept once the body returns. A HeapSqueeze must be gone before freeAllAndCheckHeap runs,
 * because its blocks still count as taken.
 */
#include "fuzz/support/kavelo_rig.h"

#include <algorithm>

#include "editor/catalogue/references.h"
#include "editor/toolkit/screen.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"

namespace fuzz {

using kavelo::CatalogueNode;
using kavelo::Kavelo;

std::vector<std::string> kaveloEnvironment(std::initializer_list<const char*> more) {
  std::vector<std::string> env = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

int runKavelo(Pc& pc, const std::function<void(Kavelo&)>& body) {
  pc::ProgramInfo program = ordane::test::testProgram(
      "KAVELO.EXE",
      [&body](pc::Machine& m, pc::Regs& entry, pc::Program& self) {
        Kavelo k(m, self);
        kavelo::AttachProgramMemory(k, entry.ds);
        kavelo::InitScreen(k.tk);
        body(k);
        return 0;
      },
      0x2000);
  int code = pc.run("C:\\KAVELO.EXE", "", &program);
  // Pc::run returns a load error negated, so a negative code means the body never ran.
  check(code >= 0, "the program starts");
  return code;
}

CatalogueNode* addGroup(Kavelo& k, const char* name, std::initializer_list<const char*> packages) {
  CatalogueNode* g = kavelo::NewNode(k, name, 0);
  CatalogueNode* tail = nullptr;
  for (const char* p : packages) {
    CatalogueNode* n = kavelo::NewNode(k, p, 0);
    // The first package becomes the group's Children, each later one its predecessor's Next: for A
    // and B the group points to A, and A and B to each other.
    n->Prev = tail;
    (tail ? tail->Next : g->Children) = n;
    tail = n;
  }
  g->Prev = k.cat.GroupListTail;
  (k.cat.GroupListTail ? k.cat.GroupListTail->Next : k.cat.GroupList) = g;
  k.cat.GroupListTail = g;
  return g;
}

// The byte 0x25 gives run mode 1, file lists shown and margin 1 + 2 * 3 = 7; the heap bit is not
// applied here.
void Setting::apply(Kavelo& k) const {
  k.opt.RunMode = runMode();
  k.opt.ShowFiles = showFiles();
  k.theme.MarginX = margin();
}

HeapSqueeze::HeapSqueeze(Kavelo& k, bool active) : k_(k) {
  while (active && k.svc.heap.MemAvail() > 12 * 1024)
    if (auto b = k.svc.heap.Reserve(64)) blocks_.push_back(*b);
}

HeapSqueeze::~HeapSqueeze() {
  // The size repeats the 64 given to Reserve; change both together.
  for (uint32_t b : blocks_) k_.svc.heap.Release(b, 64);
}

namespace {

void checkList(const CatalogueNode* head) {
  for (const CatalogueNode* n = head; n; n = n->Next) {
    if (n->Next) check(n->Next->Prev == n, "a list is linked both ways");
    check(n->Name.length() <= kavelo::kNodeNameMax, "a node name fits its field");
  }
}

}  // namespace

void checkCatalogue(Kavelo& k) {
  checkList(k.cat.GroupList);
  // A wide margin can leave no width at all; lines are then held to one character.
  const int width = std::max<int>(kavelo::DescriptionWidth(k), 1);
  for (const CatalogueNode* g = k.cat.GroupList; g; g = g->Next) {
    checkList(g->Children);
    for (const CatalogueNode* p = g->Children; p; p = p->Next) {
      check(p->State <= kavelo::StateReplace, "a package state is one of the five");
      checkList(p->Children);
      for (const CatalogueNode* l = p->Children; l; l = l->Next) {
        check(kavelo::StrRefText(l->Text).length() <= width, "a description line fits the description width");
        check(l->Name.empty() && !l->Children, "a description line is a plain line");
      }
    }
  }
}

void freeAllAndCheckHeap(Kavelo& k) {
  while (CatalogueNode* g = k.cat.GroupList) {
    k.cat.GroupList = g->Next;
    while (CatalogueNode* p = g->Children) {
      // The head moves on before the node is freed, since its Next can't be read afterwards.
      g->Children = p->Next;
      kavelo::FreeChildren(k, p);
      kavelo::FreeNode(k, p);
    }
    kavelo::FreeNode(k, g);
  }
  // These could still point at freed nodes; GroupList itself is already null when the loop ends.
  k.cat.GroupListTail = k.cat.CurrentGroup = k.cat.CurrentPackage = k.cat.InstalledGroup = nullptr;
  kavelo::FreeReferenceList(k);
  check(k.svc.heap.MemAvail() == k.svc.heap.Budget(), "everything read was given back to the heap");
}

}  // namespace fuzz

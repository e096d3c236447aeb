#include <gtest/gtest.h>

#include <random>

#include "editor/catalogue/metadata.h"
#include "editor/catalogue/references.h"
#include "editor/catalogue/scan.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

TEST(HeapExhaustion, NodesAndReferenceEntriesEndTheProgramWith203) {
  for (int which = 0; which < 2; ++which) {
    DosRig rig;
    rig.tree.put("C/QZPLBASE.LST", "base\\edit\r\n");
    int code = rig.Run([&](Kavelo& k) {
      k.opt.RunMode = RunMode::Installer;
      while (k.svc.heap.MaxAvail() > 0) k.svc.heap.Reserve(k.svc.heap.MaxAvail() > 64 ? 64 : 8);
      if (which == 0)
        NewNode(k, "X", 0);
      else
        ReadReferenceList(k, "QZPLBASE.LST", "");
      ADD_FAILURE() << "the program went on";
    });
    EXPECT_EQ(code, 203) << which;
  }
}

// What the scan needs of an installed system: DOSDIR with the package manager, and TEMP.
void AddInstalledSystem(DosRig& rig) {
  rig.Env("DOSDIR=C:\\ORDANE");
  rig.Env("TEMP=C:\\TEMP");
  rig.tree.put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
  rig.tree.dir("C/TEMP");
}

// The scan that runs out of heap ends the program with 203 and leaves nothing behind on the
// host: under leak detection (the sanitizer build) a leaked package list fails this test.
TEST(HeapExhaustion, TheScanEndsWith203AndLeaksNothing) {
  DosRig rig;
  AddInstalledSystem(rig);
  rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
  for (int i = 0; i < 300; ++i) rig.tree.put("C/PACKAGES/BASE/P" + std::to_string(i) + ".ZIP");
  int code = rig.Run([&](Kavelo& k) {
    while (k.svc.heap.MemAvail() > 4000) k.svc.heap.Reserve(64);
    ScanMedia(k);
    ADD_FAILURE() << "the scan went on";
  });
  EXPECT_EQ(code, 203);
}

TEST(AppendText, DropsTextWhenNothingCanBeFreed) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* g = NewNode(k, "G", 0);
    CatalogueNode* p = NewNode(k, "P", 0);
    g->Children = p;
    k.cat.GroupList = k.cat.GroupListTail = g;
    k.cat.CurrentPackage = p;
    // less than 10240 bytes free and no block of 520 bytes: nothing to free, the text is dropped
    while (k.svc.heap.MaxAvail() > 520) k.svc.heap.Reserve(64);
    AppendText(k, p, "dropped", true);
    EXPECT_EQ(p->Children, nullptr);
  });
}

// Bytes of every value, CR and LF included, at random lengths.
std::string Garbage(std::mt19937& rng, size_t max) {
  std::uniform_int_distribution<int> byte(0, 255), len(0, int(max));
  std::string s(size_t(len(rng)), '\0');
  for (char& c : s) c = char(byte(rng));
  return s;
}

TEST(ScanMedia, SurvivesGarbageInEveryCatalogueFile) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 6; ++round) {
    DosRig rig;
    AddInstalledSystem(rig);
    rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
    rig.tree.put("C/PACKAGES/BASE/EDIT.ZIP");
    rig.tree.put("C/PACKAGES/UTIL/FIND.ZIP");
    rig.tree.put("C/PACKAGES/BASE/INDEX.LST",
                 "QZ-REPOV1\t\t" + Garbage(rng, 400) + "\r\nkernel\t" + Garbage(rng, 3000));
    rig.tree.put("C/PKGINFO/FIND.TXT", "Begin3\r\nDescription: " + Garbage(rng, 5000));
    rig.tree.put("C/PKGINFO/EDIT.TXT", Garbage(rng, 5000));
    rig.tree.put("C/ORDANE/APPINFO/EDIT.LSM",
                 "Begin3\r\nVersion:" + Garbage(rng, 600) + "\r\nAuthor: " + Garbage(rng, 600));
    rig.tree.put("C/ORDANE/PACKAGES/EDIT.LST", Garbage(rng, 2000));
    rig.tree.put("C/KAVELO.DAT", Garbage(rng, 2000));
    int lines = 0;
    int code = rig.Run([&](Kavelo& k) {
      ScanMedia(k);
      for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
        for (CatalogueNode* p = g->Children; p; p = p->Next) {
          k.cat.CurrentGroup = g;
          k.cat.CurrentPackage = p;
          LoadFullDetails(k);
          for (CatalogueNode* l = p->Children; l; l = l->Next) {
            EXPECT_LE(StrRefText(l->Text).length(), DescriptionWidth(k));
            ++lines;
          }
        }
    });
    EXPECT_EQ(code, 0) << "round " << round;
    EXPECT_GT(lines, 0);
  }
}

}  // namespace
}  // namespace kavelo::testing

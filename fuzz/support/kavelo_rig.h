// KAVELO's catalogue readers under DOS for the harnesses: a fresh Kavelo run as the program
// C:\KAVELO.EXE, small catalogues to read onto, and the checks every reader must pass.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/kavelo.h"

namespace fuzz {

class Pc;

// The environment of the KAVELO harnesses' PC: COMSPEC and PATH, then these.
std::vector<std::string> kaveloEnvironment(std::initializer_list<const char*> more);
// Runs `body` inside the program C:\KAVELO.EXE on a fresh Kavelo (memory attached, screen set
// up); the exit code (the body may end the program with Halt).
int runKavelo(Pc& pc, const std::function<void(kavelo::Kavelo&)>& body);

// A group at the tail of the group list, with packages of these names in this order.
kavelo::CatalogueNode* addGroup(kavelo::Kavelo& k, const char* name, std::initializer_list<const char*> packages);

// The options byte the harnesses begin with: the run mode (bits 0-1), file lists shown (bit 2),
// a heap so full that the reader runs short (bit 3), and a theme margin from its high nibble,
// which narrows the description down to nothing.
struct Setting {
  explicit Setting(uint8_t byte) : bits(byte) {}
  kavelo::RunMode runMode() const { return kavelo::RunMode(bits & 3); }
  bool showFiles() const { return bits & 4; }
  bool shortOfMemory() const { return bits & 8; }
  uint8_t margin() const { return uint8_t(1 + (bits >> 4) * 3); }
  // Puts the setting into the fresh Kavelo.
  void apply(kavelo::Kavelo& k) const;
  uint8_t bits;
};

// Takes the heap's free memory down to about 12 KB in blocks of 64 bytes, as a long session
// would; gives it back.
class HeapSqueeze {
 public:
  HeapSqueeze(kavelo::Kavelo& k, bool active);
  ~HeapSqueeze();
  HeapSqueeze(const HeapSqueeze&) = delete;
  HeapSqueeze& operator=(const HeapSqueeze&) = delete;

 private:
  kavelo::Kavelo& k_;
  std::vector<uint32_t> blocks_;
};

// Every description line of every package fits the description width, its node has no name
// or children, and the lists are linked both ways.
void checkCatalogue(kavelo::Kavelo& k);
// Frees the whole catalogue and the reference list; then the heap budget must be whole again.
void freeAllAndCheckHeap(kavelo::Kavelo& k);

}  // namespace fuzz

// The memory managers a DOS program may find on this PC, one at a time: a QEMM model
// (qemm.h) and an EMM386 model (emm386.h), each with its port-trapping interface. They keep
// their code and tables in their own memory at segment kManagerSeg, above video memory, where
// a real manager keeps its resident part, and link their device into DOS's chain, so they are
// installed after DOS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

inline constexpr uint16_t kManagerSeg = 0xE000;
// The owner under which a manager's entry stubs are registered.
inline constexpr uint16_t kManagerStubOwner = kManagerSeg;

enum class MemoryManagerKind { None, Qemm, Emm386 };

struct MemoryManagerConfig {
  MemoryManagerKind kind = MemoryManagerKind::None;
  // The version reported: QEMM 8.03 and EMM386 4.49 unless set.
  uint8_t major = 0, minor = 0;
  // EMM386 only: started without expanded memory (NOEMS), its device is EMMQXXX0.
  bool noEms = false;
};

// The version a configuration reports, with the kind's default filled in.
MemoryManagerConfig withDefaultVersion(MemoryManagerConfig c);
// "QEMM 8.03", "EMM386 4.49 (NOEMS)", "none".
std::string describe(const MemoryManagerConfig& c);

class MemoryManager {
 public:
  virtual ~MemoryManager() = default;
};

// Installs the configured manager, or nothing for None. DOS must be running: the device is
// linked behind the NUL device of the list of lists (INT 21h AH=52h).
std::unique_ptr<MemoryManager> installMemoryManager(Machine& m, const MemoryManagerConfig& config);

}  // namespace pc

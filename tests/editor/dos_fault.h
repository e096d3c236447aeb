// A hook in front of DOS's INT 21h for the failures a host file system will not give a test
// (a file that exists but will not open, a full disk): the test's function sees every call
// first and answers the ones it picks; the others go on to DOS.
#pragma once

#include <functional>
#include <string>

#include "platform/machine/machine.h"

namespace kavelo::testing {

// Answers the call itself (true) or lets DOS have it (false).
using DosFault = std::function<bool(pc::Machine&, pc::Regs&)>;

// Free memory in the upper memory area that no program of the test's PC is loaded into.
inline constexpr pc::FarPtr kDosFaultStub{0xD000, 0};

inline void InstallDosFault(pc::Machine& m, DosFault fault) {
  const pc::FarPtr dos = m.vector(0x21);
  m.setVector(0x21, m.placeEntry(kDosFaultStub, [&m, dos, fault = std::move(fault)](pc::Regs& r) {
    if (!fault(m, r)) m.callInterrupt(dos, r);
  }));
}

// The path of an open, create or delete call (DS:DX).
inline std::string PathOfCall(pc::Machine& m, const pc::Regs& r) { return m.mem().readz(pc::FarPtr(r.ds, r.dx), 128); }

inline bool FailWith(pc::Regs& r, uint16_t error) {
  r.ax = error;
  r.setCf(true);
  return true;
}

// Opening `path` for reading fails with `error`, as a file another program holds locked does.
inline DosFault FailOpenForReading(std::string path, uint16_t error) {
  return [path = std::move(path), error](pc::Machine& m, pc::Regs& r) {
    return r.ax == 0x3D00 && PathOfCall(m, r) == path && FailWith(r, error);
  };
}

// A full disk: every write to a file handle (5 and up: not the standard devices) writes only
// half of what it was given and says so, as DOS does with the room that is left.
inline DosFault FullDisk() {
  return [](pc::Machine&, pc::Regs& r) {
    if (r.ah == 0x40 && r.bx >= 5 && r.cx >= 2) r.cx = uint16_t(r.cx / 2);
    return false;
  };
}

}  // namespace kavelo::testing

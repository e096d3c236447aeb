// The port-trapping layer of a memory manager: what the I/O permission bitmap of a 386
// running DOS in virtual-8086 mode does. It sits in front of the device models as the port
// bus's interceptor. Every access that any program makes to a trapped port goes to the
// manager's handler; other ports reach the models. Accesses made in a ring-0 protected-mode
// context (Machine::ProtectedMode, where EMM386 runs its trap handlers) are never trapped,
// and Machine::inUntrapped/outUntrapped (QEMM's untrapped-I/O calls) pass the layer by.
// The path keeps no per-access state and allocates nothing.
#pragma once

#include <bitset>
#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

class PortTraps : public PortInterceptor {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual uint8_t trappedIn(uint16_t port) = 0;
    virtual void trappedOut(uint16_t port, uint8_t value) = 0;
  };

  // Becomes the port bus's interceptor until destroyed.
  PortTraps(Machine& m, Handler& handler);
  ~PortTraps() override;
  PortTraps(const PortTraps&) = delete;
  PortTraps& operator=(const PortTraps&) = delete;

  void setTrapped(uint16_t port, bool on) { trapped_[port] = on; }
  bool trapped(uint16_t port) const { return trapped_[port]; }

  bool intercepts(uint16_t port) const override { return trapped_[port] && !m_.protectedMode(); }
  uint8_t in(uint16_t port) override { return handler_.trappedIn(port); }
  void out(uint16_t port, uint8_t value) override { handler_.trappedOut(port, value); }

 private:
  Machine& m_;
  Handler& handler_;
  std::bitset<65536> trapped_;
};

}  // namespace pc

// A QEMM-386 model: its device QEMM386$ and its programming interface, as far as programs that
// trap ports use them.
//
// Finding it: open QEMM386$ (DOS 3D00h) and read 4 bytes with IOCTL input (DOS 4402h); they
// are the far address of the API entry (offset, then segment). Call the entry with a far call;
// carry clear means success, carry set with AH = 01h an unknown function. Registers not
// named are left as they were.
//   AH = 03h     version: BX = the version in BCD digits (BH major, BL minor: 0703h is 7.03)
//   AX = 1A00h   untrapped read: BL := the byte read from port DX, past the traps
//   AX = 1A01h   untrapped write: port DX := BL, past the traps
//   AX = 1A06h   get the I/O callback: ES:DI
//   AX = 1A07h   set the I/O callback to ES:DI
//   AX = 1A09h   trap port DX from now on
//   AX = 1A0Ah   stop trapping port DX
//
// A trapped access, by any program, far-calls the I/O callback with interrupts disabled and:
//   DX = the port, CL = 00h for a read or 04h for a write, AL = the byte written (FFh for a
//   read), the other registers 0.
// The callback returns with a far return: for a read AL is the byte the program gets. Carry
// set on return makes QEMM carry out the access on the hardware instead (for a read, the
// hardware's byte then replaces AL). Before any program sets one, the callback is QEMM's own,
// which does exactly that, so a callback that does not handle a port can chain to the one
// that 1A06h gave it.
#pragma once

#include <cstdint>

#include "platform/memmgr/manager_device.h"
#include "platform/memmgr/memory_manager.h"
#include "platform/memmgr/port_traps.h"

namespace pc {

class Qemm : public MemoryManager, private PortTraps::Handler {
 public:
  // `nulDevice`: the NUL header of DOS's device chain.
  Qemm(Machine& m, FarPtr nulDevice, uint8_t major, uint8_t minor);
  ~Qemm() override;

  FarPtr apiEntry() const { return api_; }
  FarPtr callback() const { return callback_; }
  FarPtr ownCallback() const { return ownCallback_; }
  bool trapped(uint16_t port) const { return traps_.trapped(port); }

 private:
  void api(Regs& r);
  uint8_t trappedIn(uint16_t port) override;
  void trappedOut(uint16_t port, uint8_t value) override;
  Regs callCallback(uint16_t port, bool write, uint8_t value);

  Machine& m_;
  uint16_t version_;
  PortTraps traps_;
  FarPtr api_, ownCallback_, callback_;
  ManagerDevice device_;
};

}  // namespace pc

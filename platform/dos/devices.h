// DOS's character devices: real device headers in memory chained from the NUL header in the
// list of lists, entry stubs for their strategy and interrupt routines, and the request header
// protocol by which DOS calls any device in the chain, the ones programs link in included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/machine/machine.h"

namespace pc::dosdev {

// What the console device does with the host: its output, and keys (`wait` false: look
// without taking, nothing when no key is there).
struct ConsoleHooks {
  std::function<void(std::string_view)> write;
  std::function<std::optional<uint8_t>(bool wait)> readKey;
};

struct Reply {
  uint16_t status = 0;
  uint16_t count = 0;  // bytes transferred, for input and output
};

class DeviceChain {
 public:
  // Places the built-in devices' headers and stubs at kDeviceSeg and the NUL header in the
  // list of lists.
  DeviceChain(Machine& m, ConsoleHooks console);

  FarPtr nul() const;
  // NUL's header still names the routines DOS gave it: what NUL does is known without a
  // request (it takes every byte written to it).
  bool nulIsOwn() const;
  FarPtr con() const { return con_; }
  FarPtr clock() const { return clock_; }

  // The character device of that name (extension removed; letters in either case), walking the
  // chain from NUL; nothing when none. A broken chain (a cycle, a wild pointer) ends the walk.
  std::optional<FarPtr> find(std::string_view name) const;

  // Sends a request to a device: builds the request header in memory, far-calls the
  // strategy routine with ES:BX pointing at it, then the interrupt routine, and reads back
  // status and count.
  Reply request(FarPtr device, uint8_t command, FarPtr buffer, uint16_t count);

 private:
  enum class Kind { Nul, Con, Serial, Printer, Clock };
  struct Builtin {
    Kind kind;
    FarPtr header;
    FarPtr savedRequest;  // where its strategy routine keeps ES:BX
  };
  void place(size_t index, Kind kind, std::string_view name, uint16_t attribute, FarPtr header);
  void serve(const Builtin& dev);
  void serveClock(FarPtr req);  // days since 1980, minutes, hours, 1/100 s, seconds

  // The chain's headers exactly as placed, and the built-ins' names in chain order: while
  // memory still holds them so, a name is looked up without walking the chain.
  bool chainAsPlaced() const;

  Machine& m_;
  ConsoleHooks console_;
  std::vector<Builtin> builtins_;
  std::vector<uint8_t> placed_;  // NUL's header, then the built-ins' header slots
  std::vector<uint64_t> names_;  // of the chain from NUL on, 8 bytes each
  FarPtr con_, clock_;
  uint16_t nulStrategy_ = 0, nulInterrupt_ = 0;  // as placed
  int depth_ = 0;                                // nesting of requests: each level has its own request header
};

}  // namespace pc::dosdev

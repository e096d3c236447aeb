// The I/O port bus. Device models attach to port ranges; a read of a port that nobody owns
// returns FFh, as an open ISA bus does, and a write to it is dropped.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  // The device must outlive the bus or detach itself. Later attachments win over earlier
  // ones on overlapping ranges (a trap installed over a real device, for example).
  void attach(uint16_t first, uint16_t last, PortDevice* device);
  void detach(PortDevice* device);

  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

 private:
  struct Range {
    uint16_t first, last;
    PortDevice* device;
  };
  PortDevice* owner(uint16_t port) const;
  std::vector<Range> ranges_;
};

}  // namespace pc

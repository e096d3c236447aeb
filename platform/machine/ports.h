// The I/O port bus. Device models attach to port ranges; a read of a port that nobody owns
// returns FFh, as an open ISA bus does, and a write to it is dropped.
//
// One interceptor may sit in front of the devices: the port-trapping layer of a memory
// manager (platform/memmgr/port_traps.h). Every access goes to it first when it claims the
// port; inDevice/outDevice reach the device models behind it, as the memory manager itself
// does when it passes an access through.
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

class PortInterceptor {
 public:
  virtual ~PortInterceptor() = default;
  // Whether this access is taken over; asked once per access, so it must be cheap.
  virtual bool intercepts(uint16_t port) const = 0;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  // The device must outlive the bus or detach itself. Later attachments win over earlier
  // ones on overlapping ranges (a trap installed over a real device, for example).
  void attach(uint16_t first, uint16_t last, PortDevice* device);
  void detach(PortDevice* device);
  // nullptr removes it. The interceptor must outlive the bus or remove itself.
  void setInterceptor(PortInterceptor* interceptor) { interceptor_ = interceptor; }
  PortInterceptor* interceptor() const { return interceptor_; }

  uint8_t in(uint16_t port) {
    if (interceptor_ && interceptor_->intercepts(port)) return interceptor_->in(port);
    return inDevice(port);
  }
  void out(uint16_t port, uint8_t value) {
    if (interceptor_ && interceptor_->intercepts(port)) return interceptor_->out(port, value);
    outDevice(port, value);
  }
  // Straight to the device models, past the interceptor.
  uint8_t inDevice(uint16_t port);
  void outDevice(uint16_t port, uint8_t value);

 private:
  struct Range {
    uint16_t first, last;
    PortDevice* device;
  };
  PortDevice* owner(uint16_t port) const;
  std::vector<Range> ranges_;
  PortInterceptor* interceptor_ = nullptr;
};

}  // namespace pc

/*
 * Maps a port number to the device model that owns it, for accesses that reach the devices and not
 * the interceptor.
 */
#include "platform/machine/ports.h"

#include <algorithm>

namespace pc {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device) { ranges_.push_back({first, last, device}); }

void PortBus::detach(PortDevice* device) {
  std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
}

PortDevice* PortBus::owner(uint16_t port) const {
  // The search runs from the newest range back, so a later attachment hides an earlier one.
  for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
    if (port >= it->first && port <= it->last) return it->device;
  return nullptr;
}

uint8_t PortBus::inDevice(uint16_t port) {
  PortDevice* d = owner(port);
  return d ? d->in(port) : 0xFF;
}

void PortBus::outDevice(uint16_t port, uint8_t value) {
  if (PortDevice* d = owner(port)) d->out(port, value);
}

}  // namespace pc

/*
 * Puts the trap layer on the port bus and withdraws it if still installed.
 */
#include "platform/memmgr/port_traps.h"

namespace pc {

PortTraps::PortTraps(Machine& m, Handler& handler) : m_(m), handler_(handler) { m_.ports().setInterceptor(this); }

PortTraps::~PortTraps() {
  if (m_.ports().interceptor() == this) m_.ports().setInterceptor(nullptr);
}

}  // namespace pc

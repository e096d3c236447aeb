// The services' transfer area in the program's memory block, through which names and records
// pass on their way into DOS (pc::dosCall).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

#include "editor/services/services.h"
#include "editor/shortstr.h"
#include "platform/dos/dos_call.h"

namespace kavelo::dos {

// A place in the transfer area. The services must have been attached to the program's memory
// first; writing through a null transfer pointer would overwrite the vector table.
inline pc::FarPtr Xfer(const Services& svc, uint16_t offset) {
  if (svc.Transfer.isNull()) throw std::logic_error("the services have no transfer area");
  return svc.Transfer + offset;
}

// S and a zero byte at the offset (at most 256 bytes).
inline pc::FarPtr PutName(Services& svc, uint16_t offset, const ShortStr& S) {
  pc::FarPtr at = Xfer(svc, offset);
  const uint32_t n = uint32_t(S.length());
  if (at.off + n + 1 > 0x10000u) {  // wraps around in its segment
    svc.m.mem().writez(at, S.view());
    return at;
  }
  const std::span<uint8_t> to = svc.m.mem().writeSpan(at.linear(), n + 1);
  std::memcpy(to.data(), S.data(), n);
  to[n] = 0;
  return at;
}

}  // namespace kavelo::dos

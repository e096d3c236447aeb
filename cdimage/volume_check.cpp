/*
 * Matches a descriptor against two identifiers in turn and reads the little-endian volume size; no
 * match gives nullopt.
 */
#include "cdimage/volume_check.h"

#include <cstring>

namespace trovelle {

namespace {
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
bool holds(std::span<const uint8_t> b, size_t at, const char* text) {
  return std::memcmp(b.data() + at, text, std::strlen(text)) == 0;
}
}  // namespace

std::optional<VolumeInfo> recognizeVolume(std::span<const uint8_t> descriptor) {
  // The last byte read below is 91 (the size at 88 takes four), so this one check covers every
  // access.
  if (descriptor.size() < kDescriptorBytes) return std::nullopt;
  if (holds(descriptor, 1, "CD00")) return VolumeInfo{VolumeFormat::Iso9660, le32(descriptor, 80)};
  if (holds(descriptor, 9, "CDRO")) return VolumeInfo{VolumeFormat::HighSierra, le32(descriptor, 88)};
  return std::nullopt;
}

}  // namespace trovelle

// Recognition of an image from the first 92 bytes of its volume descriptor at sector 16.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace trovelle {

inline constexpr uint32_t kDescriptorOffset = 16 * 2048;
inline constexpr uint16_t kDescriptorBytes = 92;

enum class VolumeFormat { Iso9660, HighSierra };

struct VolumeInfo {
  VolumeFormat format = VolumeFormat::Iso9660;
  uint32_t sectors = 0;  // volume size in 2048-byte sectors
};

// ISO 9660: "CD00" at byte 1, the volume size at byte 80. High Sierra: "CDRO" at byte 9, the
// size at byte 88. Only these four identifier characters are looked at. `descriptor` must
// hold kDescriptorBytes bytes.
std::optional<VolumeInfo> recognizeVolume(std::span<const uint8_t> descriptor);

}  // namespace trovelle

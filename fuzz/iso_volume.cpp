// The volume readers on any bytes: TROVELLE's check of the descriptor at sector 16, and CDREAD's
// descriptor and directory readers. The input is a descriptor sector (2048 bytes, shorter ones
// too) followed by a directory's data, read in every format and logical block size.
#include <cstdint>
#include <span>

#include "cdimage/volume_check.h"
#include "fuzz/support/fuzz_check.h"
#include "platform/programs/cdread_volume.h"

namespace {

using namespace pc::cdread;

void checkEntries(const std::vector<DirEntry>& entries, uint32_t blockSize) {
  for (const DirEntry& e : entries) {
    fuzz::check(e.start % blockSize == 0, "an entry starts on a logical block");
    for (char c : e.name) fuzz::check(uint8_t(c) >= 0x20 && c != 0x7F, "a name holds no control character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  if (auto v = trovelle::recognizeVolume(input))
    fuzz::check(size >= trovelle::kDescriptorBytes, "a volume needs its descriptor");

  std::span<const uint8_t> descriptor = input.first(std::min<size_t>(size, kSectorSize));
  DescriptorKind kind = classifyDescriptor(descriptor);
  if (auto v = parsePrimaryDescriptor(descriptor)) {
    fuzz::check(kind == DescriptorKind::Primary, "only a primary descriptor gives a volume");
    fuzz::check(v->blockSize == 512 || v->blockSize == 1024 || v->blockSize == 2048, "a block size of a CD");
    fuzz::check(v->root.directory && v->root.start % v->blockSize == 0, "the root is a directory on a block");
    fuzz::check(v->label.size() <= 32, "the label fits its field");
  }

  std::span<const uint8_t> directory = input.subspan(descriptor.size());
  for (VolumeFormat format : {VolumeFormat::Iso9660, VolumeFormat::HighSierra}) {
    // The block size places the data; the records are the same whatever it is.
    std::vector<DirEntry> whole = parseDirectory(directory, format, 2048);
    checkEntries(whole, 2048);
    for (uint32_t blockSize : {512u, 1024u}) {
      std::vector<DirEntry> entries = parseDirectory(directory, format, blockSize);
      checkEntries(entries, blockSize);
      // Those that 2048-byte blocks would place beyond 4 GiB are left out there.
      std::erase_if(entries, [&](const DirEntry& e) { return uint64_t(e.start) * (2048 / blockSize) > 0xFFFFFFFFu; });
      fuzz::check(entries.size() == whole.size(), "the block size changes no record list");
      for (size_t i = 0; i < entries.size(); ++i)
        fuzz::check(entries[i].name == whole[i].name && entries[i].size == whole[i].size,
                    "the block size changes no record");
    }
  }
  return 0;
}

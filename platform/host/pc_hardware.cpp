/*
 * Creates the devices that the configuration asks for and leaves the pointers of the others null,
 * which the accessors then return.
 */
#include "platform/host/pc_hardware.h"

#include "platform/bios/bios.h"

namespace pc {

std::array<uint16_t, 4> HardwareConfig::biosComPorts() const {
  std::array<uint16_t, 4> ports{};
  // A port that is absent keeps its place as 0, so COM2 alone gives 0 and then its address.
  for (size_t i = 0; i < ports.size(); ++i) ports[i] = com[i] ? kStandardComPorts[i] : 0;
  return ports;
}

PcHardware::PcHardware(Machine& m, MidiSink& midi, const HardwareConfig& config) {
  if (config.soundBlaster) soundBlaster_ = std::make_unique<SoundBlaster>(m, midi, *config.soundBlaster);
  if (config.mpuPort) mpu_ = std::make_unique<Mpu401Uart>(m, midi, *config.mpuPort);
  for (size_t i = 0; i < coms_.size(); ++i)
    if (config.com[i]) coms_[i] = std::make_unique<Uart16550>(m, midi, kStandardComPorts[i]);
  // The memory manager is installed after the devices have been created.
  memoryManager_ = installMemoryManager(m, config.memoryManager);
}

}  // namespace pc

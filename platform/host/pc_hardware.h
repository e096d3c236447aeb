// The PC's sound and serial hardware and its memory manager, as the host options choose them:
// a Sound Blaster, a hardware MPU-401 (UART mode), 16550 UARTs for the COM ports, and QEMM,
// EMM386 or no memory manager. Every MIDI output of them goes to one sink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/hw/mpu401_uart.h"
#include "platform/hw/sound_blaster.h"
#include "platform/hw/uart16550.h"
#include "platform/memmgr/memory_manager.h"

namespace pc {

struct HardwareConfig {
  MemoryManagerConfig memoryManager{MemoryManagerKind::Emm386};
  std::optional<SoundBlasterConfig> soundBlaster = SoundBlasterConfig{};
  std::optional<uint16_t> mpuPort = 0x330;
  std::array<bool, 4> com = {true, true, false, false};  // COM1 to COM4 present

  // The table the BIOS shows at 0040:0000: each present port at its usual address.
  std::array<uint16_t, 4> biosComPorts() const;
};

class PcHardware {
 public:
  // After the BIOS (whose COM table should be biosComPorts()) and DOS, which the memory
  // manager links its device into. The machine and the sink must outlive it.
  PcHardware(Machine& m, MidiSink& midi, const HardwareConfig& config);

  SoundBlaster* soundBlaster() { return soundBlaster_.get(); }
  Mpu401Uart* mpu() { return mpu_.get(); }
  Uart16550* com(int n) { return coms_[size_t(n - 1)].get(); }  // COM1 is 1
  MemoryManager* memoryManager() { return memoryManager_.get(); }

 private:
  std::unique_ptr<SoundBlaster> soundBlaster_;
  std::unique_ptr<Mpu401Uart> mpu_;
  std::array<std::unique_ptr<Uart16550>, 4> coms_;
  std::unique_ptr<MemoryManager> memoryManager_;
};

}  // namespace pc

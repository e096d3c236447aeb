// The installer's checks of the output hardware and the Sound Blaster, by plain port I/O.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pellar {

// Takes a hardware MPU-401 at `port` out of UART mode (reset). False when it never gets ready.
bool ResetMpu(pc::Machine& m, uint16_t port);
// Resets the hardware MPU-401 and puts it in UART mode.
bool DetectMpu(pc::Machine& m, uint16_t port);
// COMn (1-4) from the BIOS's table, programmed for 38400 baud, 8 data bits, no parity, one
// stop bit; 0 when the BIOS lists no such port.
uint16_t InitSerial(pc::Machine& m, int n);

struct DspVersion {
  uint8_t major = 0, minor = 0;
};
// Resets the DSP, reads its version and checks its interrupt on `irq` with SbIrqHandler,
// which stays on the vector when the test passes (the vector it found is kept in
// ResidentConfig); when it fails, the vector is put back.
bool DetectSoundBlaster(pc::Machine& m, uint16_t codeSegment, uint16_t port, uint8_t irq, DspVersion& version);

}  // namespace pellar

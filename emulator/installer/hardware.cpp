/*
 * Probes and sets up the output hardware by polling its ports. The polls of the MPU-401 and of the
 * DSP reset are counted, so a missing device ends in false. The MPU-401 path empties the input,
 * waits until a command is accepted, then sends it; the Sound Blaster path resets the DSP, reads
 * its version and last tests the interrupt, the one step that changes a vector.
 */
#include "emulator/installer/hardware.h"

#include "emulator/resident/resident_layout.h"
#include "platform/dos/dos_call.h"

namespace pellar {

namespace {

constexpr int kPolls = 65535;
// Both bits are active low: 0x80 set means no byte waits, 0x40 set means a write would not be
// accepted yet.
constexpr uint8_t kNoData = 0x80, kNotReady = 0x40;
constexpr uint8_t kMpuReset = 0xFF, kMpuUart = 0x3F;

uint8_t mpuStatus(pc::Machine& m, uint16_t port) { return m.in(uint16_t(port + 1)); }

// Reads what the interface has; false when data keeps coming.
bool drain(pc::Machine& m, uint16_t port) {
  for (int i = 0; i < kPolls; ++i) {
    if (mpuStatus(m, port) & kNoData) return true;
    m.in(port);
  }
  return false;
}

bool waitReady(pc::Machine& m, uint16_t port) {
  for (int i = 0; i < kPolls; ++i)
    if (!(mpuStatus(m, port) & kNotReady)) return true;
  return false;
}

// Waits for an answer and reads it; a missing one is no failure.
void readAnswer(pc::Machine& m, uint16_t port) {
  for (int i = 0; i < kPolls && (mpuStatus(m, port) & kNoData); ++i) {
  }
  // Read even after a timeout, when the value means nothing; it is dropped either way.
  m.in(port);
}

constexpr uint16_t kDspReset = 0x06, kDspRead = 0x0A, kDspWrite = 0x0C, kDspStatus = 0x0E;
constexpr uint8_t kDspReady = 0xAA, kDspVersion = 0xE1, kDspRaiseIrq = 0xF2;

uint8_t readDspByte(pc::Machine& m, uint16_t port) {
  while (!(m.in(uint16_t(port + kDspStatus)) & 0x80)) {
  }
  return m.in(uint16_t(port + kDspRead));
}

bool resetDsp(pc::Machine& m, uint16_t port) {
  m.out(uint16_t(port + kDspReset), 1);
  // A count of 256 steps of a byte register: a few microseconds of CPU time.
  m.out(uint16_t(port + kDspReset), 0);
  for (int i = 0; i < 65536; ++i)
    if ((m.in(uint16_t(port + kDspStatus)) & 0x80) && m.in(uint16_t(port + kDspRead)) == kDspReady) return true;
  return false;
}

// Whether SbIrqHandler sees the interrupt the DSP raises on `irq`.
bool interruptTest(pc::Machine& m, uint16_t codeSegment, uint16_t port, uint8_t irq) {
  const SegmentView code(m, codeSegment);
  // IRQ 0-7 sit at vectors 08h-0Fh and IRQ 8-15 at 70h-77h: IRQ 5 gives 0Dh, IRQ 10 gives 72h.
  const uint8_t vector = uint8_t(irq < 8 ? irq + 0x08 : irq + 0x68);
  code.set(cfg::kSavedSbVector, pc::dosGetVector(m, vector));
  pc::dosSetVector(m, vector, pc::FarPtr(codeSegment, kSbIrqHandlerEntry));
  const uint16_t maskPort = irq < 8 ? 0x21 : 0xA1;
  const uint8_t bit = uint8_t(1u << (irq & 7));
  const uint8_t masks = m.in(maskPort);
  const uint8_t wasMasked = masks & bit;
  m.out(maskPort, uint8_t(m.in(maskPort) & ~bit));
  // Cleared before the DSP is told to interrupt, so a value left from earlier cannot pass the
  // test.
  code.set(cfg::kSbIrqSeen, 0);
  m.out(uint16_t(port + kDspWrite), kDspRaiseIrq);
  for (int i = 0; i < kPolls && !code.get(cfg::kSbIrqSeen); ++i) m.boundary();
  if (wasMasked && irq != 9) m.out(maskPort, uint8_t(m.in(maskPort) | bit));
  if (code.get(cfg::kSbIrqSeen)) return true;
  pc::dosSetVector(m, vector, code.get(cfg::kSavedSbVector));
  return false;
}

}  // namespace

bool ResetMpu(pc::Machine& m, uint16_t port) {
  if (!drain(m, port) || !waitReady(m, port)) return false;
  m.out(uint16_t(port + 1), kMpuReset);
  readAnswer(m, port);
  return true;
}

bool DetectMpu(pc::Machine& m, uint16_t port) {
  // A late answer to the reset is drained before the UART command goes out.
  if (!ResetMpu(m, port) || !drain(m, port) || !waitReady(m, port)) return false;
  m.out(uint16_t(port + 1), kMpuUart);
  readAnswer(m, port);
  return true;
}

uint16_t InitSerial(pc::Machine& m, int n) {
  // The table holds one word per port from 0040:0000, so COM3 is read at 0040:0004.
  const uint16_t port = m.mem().rw(pc::FarPtr(0x0040, uint16_t(2 * (n - 1))));
  if (port == 0) return 0;
  // With this bit set, the first two registers are the divisor's low and high byte until the line
  // format below clears it.
  m.out(uint16_t(port + 3), 0x80);  // divisor latch
  m.out(uint16_t(port + 0), 0x03);  // 115200 / 3 = 38400 baud
  m.out(uint16_t(port + 1), 0x00);
  m.out(uint16_t(port + 3), 0x03);  // 8 data bits, no parity, 1 stop bit
  m.out(uint16_t(port + 4), 0x03);  // DTR and RTS
  return port;
}

bool DetectSoundBlaster(pc::Machine& m, uint16_t codeSegment, uint16_t port, uint8_t irq, DspVersion& version) {
  if (!resetDsp(m, port)) return false;
  m.out(uint16_t(port + kDspWrite), kDspVersion);
  version.major = readDspByte(m, port);
  version.minor = readDspByte(m, port);
  return interruptTest(m, codeSegment, port, irq);
}

}  // namespace pellar

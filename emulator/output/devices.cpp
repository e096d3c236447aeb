// The three output devices: a hardware MPU-401 in UART mode at the emulated port, the Sound
// Blaster DSP's MIDI output and a serial port. The waits have no limit: a device that never
// becomes ready stops the machine here.
#include "emulator/output/output.h"

namespace pellar::out {

namespace {
constexpr uint16_t kMpuStatus = 1;    // status port: bit 6 set = cannot take data
constexpr uint16_t kDspWrite = 0x0C;  // DSP command/data port: bit 7 set = busy
constexpr uint16_t kLineStatus = 5;   // UART: bit 6 set = transmitter empty
constexpr uint8_t kDspMidiOut = 0x38;
constexpr uint8_t kMpuNotReady = 0x40, kDspBusy = 0x80, kTransmitterEmpty = 0x40;

void waitDsp(const SegmentView& d, uint16_t port) {
  while (UntrappedIn(d, port) & kDspBusy) {
  }
}
}  // namespace

uint8_t UntrappedIn(const SegmentView& d, uint16_t port) {
  pc::Machine& m = d.machine();
  if (!d.get(kUntrappedIo)) return m.in(port);
  pc::Regs r;
  r.ax = 0x1A00;
  r.dx = port;
  m.farCall(d.get(kQemmApi), r);
  return r.bl;
}

void UntrappedOut(const SegmentView& d, uint16_t port, uint8_t value) {
  pc::Machine& m = d.machine();
  if (!d.get(kUntrappedIo)) return m.out(port, value);
  pc::Regs r;
  r.ax = 0x1A01;
  r.dx = port;
  r.bl = value;
  m.farCall(d.get(kQemmApi), r);
}

void SendBytes(const SegmentView& d, ByteArray buffer, unsigned count) {
  const uint16_t mode = d.get(kOutputMode);
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t b = d.get(buffer, i);
    switch (mode) {
      case OutputMpu: {
        const uint16_t port = d.get(kMpuPort);
        while (UntrappedIn(d, uint16_t(port + kMpuStatus)) & kMpuNotReady) {
        }
        UntrappedOut(d, port, b);
        break;
      }
      case OutputSbMidi: {
        const uint16_t port = uint16_t(d.get(kSbPort) + kDspWrite);
        waitDsp(d, port);
        UntrappedOut(d, port, kDspMidiOut);
        waitDsp(d, port);
        UntrappedOut(d, port, b);
        break;
      }
      case OutputSerial: {
        const uint16_t port = d.get(kSerialPort);
        while (!(UntrappedIn(d, uint16_t(port + kLineStatus)) & kTransmitterEmpty)) {
        }
        UntrappedOut(d, port, b);
        break;
      }
      default: return;
    }
  }
}

uint8_t OutputBusy(const SegmentView& d) {
  switch (d.get(kOutputMode)) {
    case OutputMpu: return UntrappedIn(d, uint16_t(d.get(kMpuPort) + kMpuStatus));
    case OutputSbMidi: return uint8_t((UntrappedIn(d, uint16_t(d.get(kSbPort) + kDspWrite)) & kDspBusy) >> 1);
    case OutputSerial: return uint8_t(UntrappedIn(d, uint16_t(d.get(kSerialPort) + kLineStatus)) ^ kTransmitterEmpty);
    default: return 0;
  }
}

void WaitTicks(pc::Machine& m, uint32_t ticks) {
  constexpr uint16_t kPortB = 0x61;
  constexpr uint8_t kRefreshToggle = 0x10;
  constexpr uint32_t kChangesPerTick = 17;
  auto toggle = [&] {
    const uint8_t portB = m.in(kPortB);
    return uint8_t(portB & kRefreshToggle);
  };
  uint8_t last = toggle();
  for (uint32_t changes = 0; changes < ticks * kChangesPerTick;) {
    const uint8_t now = toggle();
    if (now != last) {
      ++changes;
      last = now;
    }
  }
}

}  // namespace pellar::out

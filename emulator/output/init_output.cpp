/*
 * Brings the output layer's fields in the data block to their starting state and announces the
 * program on an MT-32's display. The message goes byte by byte through RawOutByte, which reads
 * those same fields, so ports, mode and message state are stored first.
 */
#include <string_view>

#include "emulator/output/output.h"

namespace pellar::out {

std::array<uint8_t, kDisplayMessageSize> DisplayMessage() {
  // Roland, device 10h, MT-32, data set; the display's address; 20 characters; checksum; end.
  constexpr std::string_view kText = "    Pellar v1.9     ";
  static_assert(kText.size() == 20);
  std::array<uint8_t, kDisplayMessageSize> m{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
  unsigned sum = 0x20 + 0x00 + 0x00;
  for (size_t i = 0; i < kText.size(); ++i) {
    m[8 + i] = uint8_t(kText[i]);
    sum += uint8_t(kText[i]);
  }
  // Address, text and checksum must add up to a multiple of 128. Here the sum is 1230, remainder
  // 78, so the checksum is 50; the outer modulo turns 128 into 0, keeping it a data byte.
  m[28] = uint8_t((128 - sum % 128) % 128);
  m[29] = 0xF7;
  return m;
}

void SetUntrappedIo(const SegmentView& d, pc::FarPtr qemmApi) {
  d.set(kQemmApi, qemmApi);
  d.set(kUntrappedIo, !qemmApi.isNull());
}

void InitOutput(const SegmentView& d, uint16_t mpuPort, uint16_t sbPort, uint16_t serialPort, uint16_t outputMode,
                uint32_t sysexDelays, uint16_t ra50) {
  d.set(kSysexDelays, sysexDelays == 1 ? 1u : 0u);
  d.set(kSysexDelay, 0);
  d.set(kMpuPort, mpuPort);
  d.set(kSbPort, sbPort);
  d.set(kSerialPort, serialPort);
  d.set(kRa50, ra50);
  d.set(kOutputMode, outputMode);
  d.set(kRunningStatus, 0);
  d.set(kMessagePosition, 0);
  d.set(kMessageLength, 0);
  // With SysEx delays on, these 30 bytes leave 30 * 2 + 8 = 68 ticks in kSysexDelay.
  for (uint8_t b : DisplayMessage()) RawOutByte(d, b);
  for (unsigned channel = 0; channel < 16; ++channel) {
    d.set(noteRecord(channel).count, 0);
    d.set(noteRecord(channel).nextSlot, 0);
  }
}

}  // namespace pellar::out

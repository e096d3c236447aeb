// PELLAR's command line: a window of four characters moves over the DOS command tail one
// character at a time, and each key it meets (all upper or all lower case) takes its option.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace pellar {

struct Options {
  uint16_t mpuPort = 0;
  uint16_t sbPort = 0;
  uint8_t irq = 0;
  uint16_t serialPort = 0;
  uint16_t outputMode = 0;  // out::OutputMode
  bool sysexDelays = false;
  bool ra50 = false;
};

// `initSerial(n)` is called at once for /OUTPUT:COMn with n from 1 to 4; it returns the port.
// The values are taken as they stand: the ranges are checked by the installer.
Options ScanOptions(std::string_view tail, const std::function<uint16_t(int)>& initSerial);

}  // namespace pellar

/*
 * Prepares the state that feed() works on: a status byte fixes how many data bytes complete its
 * message, while F0h opens the System Exclusive buffer and clears running status.
 */
#include "platform/midi/midi_parser.h"

namespace pc {

int MidiParser::dataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0: break;
    default: return 2;
  }
  switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
  }
}

void MidiParser::startMessage(uint8_t status) {
  if (status == 0xF0) {
    inSysex_ = true;
    sysex_.assign(1, status);
    running_ = 0;
    return;
  }
  running_ = status;
  message_[0] = status;
  have_ = 1;
  need_ = dataBytes(status);
}

}  // namespace pc

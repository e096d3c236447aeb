/*
 * Passes keys one at a time from the queue or the source to the program. offer() fetches a key
 * when there is room, and deliver() puts its make code on port 60h, keeps the full key in held_
 * and raises IRQ 1 if enabled. Reading port 60h frees the output buffer, while takeKey()
 * separately empties held_.
 */
#include "platform/hw/keyboard.h"

namespace pc {

namespace {
constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystem = 0x04;
constexpr uint8_t kStatusNotInhibited = 0x10;
constexpr uint8_t kCmdIrqEnable = 0x01;
constexpr uint8_t kCmdKeyboardOff = 0x10;
constexpr uint8_t kAck = 0xFA;
constexpr uint8_t kBreakMakeCode = 0x46;  // Ctrl-Break arrives on the Scroll Lock/Break key

constexpr uint32_t kBdaHead = 0x41A, kBdaTail = 0x41C;
}  // namespace

KeyboardController::KeyboardController(Machine& m) : m_(m) {
  m_.ports().attach(0x60, 0x60, this);
  m_.ports().attach(0x64, 0x64, this);
  m_.setIdleInput(this);
}

KeyboardController::~KeyboardController() {
  m_.ports().detach(this);
  m_.setIdleInput(nullptr);
}

std::optional<KeyStroke> KeyboardController::takeKey() {
  auto k = held_;
  held_.reset();
  return k;
}

// Equal head and tail pointers mean an empty ring buffer.
bool KeyboardController::biosBufferEmpty() const { return m_.mem().rw(kBdaHead) == m_.mem().rw(kBdaTail); }

void KeyboardController::deliver(KeyStroke k) {
  held_ = k;
  uint8_t scan = uint8_t(k.key >> 8);
  // A key word of 0 stands for Ctrl-Break and has no scan code of its own.
  data_ = k.key == 0 ? kBreakMakeCode : scan;
  outputFull_ = true;
  if (commandByte_ & kCmdIrqEnable) m_.pic().raiseIrq(1);
}

bool KeyboardController::offer() {
  // Checked before a key is fetched, since a fetched key has no way back into its queue.
  if (outputFull_ || (commandByte_ & kCmdKeyboardOff) || !biosBufferEmpty()) return false;
  std::optional<KeyStroke> k;
  if (!typed_.empty()) {
    k = typed_.front();
    typed_.pop_front();
  } else if (source_) {
    k = source_->next();
  }
  if (!k) return false;
  deliver(*k);
  return true;
}

bool KeyboardController::exhausted() const {
  // A make code not yet read still counts as input to come.
  return typed_.empty() && !outputFull_ && (!source_ || source_->exhausted());
}

void KeyboardController::wait(Nanos timeout) {
  // Queued keys are ready at once, so there is no reason to block on the source.
  if (typed_.empty() && source_) source_->wait(timeout);
}

uint8_t KeyboardController::in(uint16_t port) {
  if (port == 0x60) {
    outputFull_ = false;
    // data_ keeps its value, so reading again returns the same byte.
    return data_;
  }
  uint8_t status = kStatusSystem | kStatusNotInhibited;
  if (outputFull_) status |= kStatusOutputFull;
  return status;
}

void KeyboardController::out(uint16_t port, uint8_t value) {
  if (port == 0x64) {
    switch (value) {
      case 0x20:  // read the command byte
        data_ = commandByte_;
        outputFull_ = true;
        break;
      case 0x60:  // write the command byte: it follows on port 60h
        pendingCommand_ = value;
        break;
      case 0xAD: commandByte_ |= kCmdKeyboardOff; break;
      case 0xAE: commandByte_ &= uint8_t(~kCmdKeyboardOff); break;
      default: break;  // other controller commands have no effect here
    }
    return;
  }
  // Only the one byte after command 60h goes to the command byte; later ones go to the keyboard
  // again.
  if (pendingCommand_ == 0x60) {
    commandByte_ = value;
    pendingCommand_ = 0;
    return;
  }
  // A command to the keyboard itself (LEDs, typematic rate...): it acknowledges every byte.
  held_.reset();
  // held_ is empty by now, so the interrupt for this acknowledgement cannot hand an older key to
  // the BIOS.
  data_ = kAck;
  outputFull_ = true;
  if (commandByte_ & kCmdIrqEnable) m_.pic().raiseIrq(1);
}

}  // namespace pc

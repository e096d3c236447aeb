// The keyboard controller (8042) on IRQ 1: port 60h holds the make code of the last key,
// port 64h the status. A key arrives as its BIOS key word and shift flags; the controller
// shows the make code on port 60h and holds the key word and flags beside it for the BIOS's
// INT 09h handler, which turns them into a buffer entry.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/machine/machine.h"

namespace pc {

struct KeyStroke {
  uint16_t key;    // scan code << 8 | character
  uint16_t shift;  // flags for 0040:0017 (low byte) and 0040:0018 (high byte)
};

// Where typed keys come from (the host runner's --keys list, a terminal, standard input).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<KeyStroke> next() = 0;  // the next key if one is available now
  virtual bool exhausted() const = 0;           // no key will ever come again
  virtual void wait(Nanos /*timeout*/) {}       // real time only: block up to timeout for host input
};

class KeyboardController : public PortDevice, public IdleInput {
 public:
  // Attaches to ports 60h and 64h and becomes the machine's idle input.
  explicit KeyboardController(Machine& m);
  ~KeyboardController() override;
  KeyboardController(const KeyboardController&) = delete;
  KeyboardController& operator=(const KeyboardController&) = delete;

  // The source is not owned; nullptr means nobody types (only keys given to type() arrive).
  void setSource(KeySource* source) { source_ = source; }
  KeySource* source() const { return source_; }
  // Queues a key that is offered before those of the source (tests, the host).
  void type(KeyStroke k) { typed_.push_back(k); }

  // The key whose make code went onto port 60h and that the BIOS has not taken yet. The BIOS's
  // INT 09h takes it once; reading port 60h does not consume it.
  std::optional<KeyStroke> takeKey();
  bool outputFull() const { return outputFull_; }

  // IdleInput: a key is taken only when the controller's output buffer and the BIOS keyboard
  // buffer are both empty, so scripted keys are never lost and arrive one per wait.
  bool offer() override;
  bool exhausted() const override;
  void wait(Nanos timeout) override;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  bool biosBufferEmpty() const;
  void deliver(KeyStroke k);

  Machine& m_;
  KeySource* source_ = nullptr;
  std::deque<KeyStroke> typed_;
  std::optional<KeyStroke> held_;
  uint8_t data_ = 0;
  bool outputFull_ = false;
  uint8_t commandByte_ = 0x45;  // keyboard interrupt on, system flag, translation on
  uint8_t pendingCommand_ = 0;  // a controller command waiting for its data byte on port 60h
};

}  // namespace pc

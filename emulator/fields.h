// PELLAR keeps all its state in simulated memory: the configuration block in its resident
// code and the emulator's data block behind it. A record there is a set of typed fields at
// byte offsets, declared one after the other with `after`, and read and written through a
// SegmentView: memory as code reaches it through a segment register, which holds a real-mode
// segment or, in the memory manager's ring-0 context, a selector. Every access goes through
// the machine's selector-aware accessors, so the same code runs in both modes and a limit is
// checked where the 386 would check it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace pellar {

struct Byte {
  uint16_t offset;
};
struct Word {
  uint16_t offset;
};
struct SignedWord {
  uint16_t offset;
};
struct Dword {
  uint16_t offset;
};
// A 16-bit word holding 0 or 1.
struct Flag {
  uint16_t offset;
};
// A far pointer as DOS stores one: offset, then segment.
struct FarPointer {
  uint16_t offset;
};
struct ByteArray {
  uint16_t offset;
  uint16_t count;
};
struct WordArray {
  uint16_t offset;
  uint16_t count;
};

// The offset just behind a field.
constexpr uint16_t after(Byte f) { return uint16_t(f.offset + 1); }
constexpr uint16_t after(Word f) { return uint16_t(f.offset + 2); }
constexpr uint16_t after(SignedWord f) { return uint16_t(f.offset + 2); }
constexpr uint16_t after(Flag f) { return uint16_t(f.offset + 2); }
constexpr uint16_t after(Dword f) { return uint16_t(f.offset + 4); }
constexpr uint16_t after(FarPointer f) { return uint16_t(f.offset + 4); }
constexpr uint16_t after(ByteArray f) { return uint16_t(f.offset + f.count); }
constexpr uint16_t after(WordArray f) { return uint16_t(f.offset + 2 * f.count); }

class SegmentView {
 public:
  SegmentView(pc::Machine& m, uint16_t segment) : m_(&m), segment_(segment) {}

  pc::Machine& machine() const { return *m_; }
  uint16_t segment() const { return segment_; }

  uint8_t get(Byte f) const { return m_->readByte(segment_, f.offset); }
  void set(Byte f, uint8_t v) const { m_->writeByte(segment_, f.offset, v); }
  uint16_t get(Word f) const { return m_->readWord(segment_, f.offset); }
  void set(Word f, uint16_t v) const { m_->writeWord(segment_, f.offset, v); }
  int16_t get(SignedWord f) const { return int16_t(m_->readWord(segment_, f.offset)); }
  void set(SignedWord f, int16_t v) const { m_->writeWord(segment_, f.offset, uint16_t(v)); }
  uint32_t get(Dword f) const { return m_->readDword(segment_, f.offset); }
  void set(Dword f, uint32_t v) const { m_->writeDword(segment_, f.offset, v); }
  bool get(Flag f) const { return m_->readWord(segment_, f.offset) != 0; }
  void set(Flag f, bool v) const { m_->writeWord(segment_, f.offset, v ? 1 : 0); }
  pc::FarPtr get(FarPointer f) const { return pc::FarPtr::fromDword(m_->readDword(segment_, f.offset)); }
  void set(FarPointer f, pc::FarPtr v) const { m_->writeDword(segment_, f.offset, v.dword()); }

  // Elements of an array; an index past its end is a fault of the caller.
  uint8_t get(ByteArray a, unsigned i) const { return m_->readByte(segment_, element(a.offset, a.count, i, 1)); }
  void set(ByteArray a, unsigned i, uint8_t v) const { m_->writeByte(segment_, element(a.offset, a.count, i, 1), v); }
  uint16_t get(WordArray a, unsigned i) const { return m_->readWord(segment_, element(a.offset, a.count, i, 2)); }
  void set(WordArray a, unsigned i, uint16_t v) const { m_->writeWord(segment_, element(a.offset, a.count, i, 2), v); }
  void fill(ByteArray a, uint8_t v) const {
    for (unsigned i = 0; i < a.count; ++i) set(a, i, v);
  }

 private:
  static uint32_t element(uint16_t offset, uint16_t count, unsigned i, unsigned size) {
    if (i >= count)
      throw pc::MachineFault("PELLAR: index " + std::to_string(i) + " past an array of " + std::to_string(count));
    return offset + i * size;
  }

  pc::Machine* m_;
  uint16_t segment_;
};

}  // namespace pellar

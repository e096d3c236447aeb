// MIDI out to a live device while the PC runs (the host's --midi-port and --audio). The PC
// hands its bytes over as to any sink; each whole message goes into a bounded queue with the
// host time at which it is due, and a thread of the output's own sends it then, so the PC
// never waits for a port.
//
// Timing follows the simulated clock: the first message fixes where virtual time stands on
// the host clock, and every later message is due that much later as its virtual time is. A
// PC whose time is stepped (a scripted run) runs ahead of the host clock by at most the lead;
// past that the output holds it back (pace), so the run takes the music's real time. A PC on
// real time is never held back.
//
// When the queue is full (the device takes nothing), the oldest channel message that is not a
// Note Off is dropped to make room; System Exclusive messages, Note Offs and the system
// messages are kept, up to a hard limit of bytes past which what comes is dropped too. The
// count is told once, when the output finishes.
#pragma once

#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/midi/live_device.h"
#include "platform/midi/midi_sink.h"

namespace pc {

// The queue's bounds, and how long a finishing output waits, past the last deadline, for a
// device that takes nothing.
struct LiveQueueLimits {
  size_t messages = 1024;
  size_t hardBytes = 1 << 20;
  Nanos drainLimit = 2 * kSecond;
};
// What the PC may run ahead of the host clock, beyond what the devices ask for themselves.
inline constexpr Nanos kLiveLeadMargin = 10 * kMillisecond;

// Where virtual time stands on the host clock, shared by the live outputs of a run so that
// each message is due at the same host time on all of them.
class LiveClock {
 public:
  // `stop` (may be null): a host signal came, and the PC is no longer held back.
  LiveClock(Nanos lead, const volatile sig_atomic_t* stop) : lead_(lead), stop_(stop) {}

  Nanos lead() const { return lead_; }
  // The host time at which a message of this virtual time is due; the first call fixes the
  // origin, `lead` ahead of the host clock.
  Nanos deadline(Nanos virtualTime);
  // Returns once the host clock is within the lead of `deadline` (at once when it is, or a
  // stop came).
  void pace(Nanos deadline) const;

 private:
  Nanos lead_;
  const volatile sig_atomic_t* stop_;
  bool started_ = false;
  Nanos virtualOrigin_ = 0, hostOrigin_ = 0;
};

struct LiveMessage {
  Nanos deadline;  // host time
  MidiKind kind;
  std::vector<uint8_t> bytes;
};

// The queue between the PC and the sending thread.
class LiveMidiQueue {
 public:
  LiveMidiQueue(size_t capacity, size_t hardBytes) : capacity_(capacity), hardBytes_(hardBytes) {}

  // Never waits but for the lock; makes room as the output's comment says.
  void push(LiveMessage m);
  // The oldest message once it is `early` before its deadline; nothing once the queue is
  // closed and empty, or abandoned.
  std::optional<LiveMessage> popDue(Nanos early);
  // No more messages come; what is queued is still sent.
  void close();
  // Nothing more is sent: what is still queued counts as dropped.
  void abandon();
  bool abandoned() const;
  uint64_t dropped() const;
  void countDropped(uint64_t n);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LiveMessage> messages_;
  size_t capacity_, hardBytes_, bytes_ = 0;
  bool closed_ = false, abandoned_ = false;
  uint64_t dropped_ = 0;
};

class LiveMidiOutput : public MidiSink {
 public:
  LiveMidiOutput(std::unique_ptr<LiveMidiDevice> device, LiveClock& clock, LiveQueueLimits limits = {});
  ~LiveMidiOutput() override;
  LiveMidiOutput(const LiveMidiOutput&) = delete;
  LiveMidiOutput& operator=(const LiveMidiOutput&) = delete;

  void midiByte(Nanos time, uint8_t byte) override;

  // After the run: Note Offs for the notes still sounding, then waits until the queue is sent
  // (a bounded time), and for the device to drain. The note for the user: how many messages
  // were dropped, or "".
  std::string finish();
  LiveMidiDevice& device() { return *device_; }

 private:
  void send(MidiKind kind, std::span<const uint8_t> bytes, Nanos deadline);
  void noteSounding(std::span<const uint8_t> m);
  void run();

  std::unique_ptr<LiveMidiDevice> device_;
  LiveClock& clock_;
  Nanos drainLimit_;
  MidiParser parser_;
  LiveMidiQueue queue_;
  std::vector<bool> sounding_ = std::vector<bool>(16 * 128);
  Nanos lastDeadline_ = 0;
  bool finished_ = false;
  std::mutex doneMutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace pc

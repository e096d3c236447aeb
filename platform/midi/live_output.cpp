/*
 * Carries MIDI from the PC's thread to a device served by a second thread. Bytes are parsed into
 * messages, given a host deadline by the clock and queued; the sending thread takes each one when
 * it falls due and offers it until the device accepts it or the queue is abandoned. The queue's
 * state is guarded by its own mutex, while the parser, the table of sounding notes and the last
 * deadline are used without a lock by the calling side. Finishing depends on its order: Note Offs,
 * close, bounded wait, join, device drain.
 */
#include "platform/midi/live_output.h"

#include <algorithm>
#include <chrono>

namespace pc {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime steadyAt(Nanos host) { return SteadyTime(std::chrono::nanoseconds(host)); }

// A Note On with velocity 0 counts as a Note Off, so 90 3C 00 must not be dropped either.
bool isNoteOff(std::span<const uint8_t> m) {
  return (m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m.size() > 2 && m[2] == 0);
}

// What a full queue may drop: channel messages, but never a Note Off.
bool droppable(const LiveMessage& m) { return m.kind == MidiKind::Channel && !isNoteOff(m.bytes); }

}  // namespace

Nanos hostNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// With a lead of 10 ms, a first message at virtual 5 s when the host clock reads 100 s is due at
// 100.010 s; one at virtual 5.25 s is then due at 100.260 s.
Nanos LiveClock::deadline(Nanos virtualTime) {
  if (!started_) {
    started_ = true;
    virtualOrigin_ = virtualTime;
    hostOrigin_ = hostNow() + lead_;
  }
  return hostOrigin_ + (virtualTime - virtualOrigin_);
}

void LiveClock::pace(Nanos deadline) const {
  // In slices, so that a signal is seen while the PC waits.
  constexpr Nanos kSlice = 20 * kMillisecond;
  for (;;) {
    if (stop_ && *stop_) return;
    // Computed afresh in each slice, so a sleep that overruns does not add up.
    Nanos wait = deadline - lead_ - hostNow();
    if (wait <= 0) return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait, kSlice)));
  }
}

void LiveMidiQueue::push(LiveMessage m) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || abandoned_) {
      ++dropped_;
      return;
    }
    if (messages_.size() >= capacity_) {
      // When nothing queued may go, a new channel message other than a Note Off is dropped itself;
      // other messages let the queue grow past its capacity, up to the byte limit.
      auto oldest = std::find_if(messages_.begin(), messages_.end(), droppable);
      if (oldest != messages_.end()) {
        bytes_ -= oldest->bytes.size();
        messages_.erase(oldest);
        ++dropped_;
      } else if (droppable(m)) {
        ++dropped_;
        return;
      }
    }
    if (bytes_ + m.bytes.size() > hardBytes_) {
      ++dropped_;
      return;
    }
    bytes_ += m.bytes.size();
    messages_.push_back(std::move(m));
  }
  changed_.notify_one();
}

std::optional<LiveMessage> LiveMidiQueue::popDue(Nanos early) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (abandoned_) return std::nullopt;
    if (messages_.empty()) {
      if (closed_) return std::nullopt;
      changed_.wait(lock);
      continue;
    }
    // Worked out again after each wakeup, since push() may have removed the front message during
    // the wait and abandon() may have emptied the queue.
    Nanos due = messages_.front().deadline - early;
    if (hostNow() >= due) break;
    changed_.wait_until(lock, steadyAt(due));
  }
  LiveMessage m = std::move(messages_.front());
  messages_.pop_front();
  bytes_ -= m.bytes.size();
  return m;
}

void LiveMidiQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void LiveMidiQueue::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    dropped_ += messages_.size();
    messages_.clear();
    bytes_ = 0;
  }
  changed_.notify_all();
}

bool LiveMidiQueue::abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

uint64_t LiveMidiQueue::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// For a message already popped, which abandon() can no longer count.
void LiveMidiQueue::countDropped(uint64_t n) {
  std::lock_guard lock(mutex_);
  dropped_ += n;
}

LiveMidiOutput::LiveMidiOutput(std::unique_ptr<LiveMidiDevice> device, LiveClock& clock, LiveQueueLimits limits)
    : device_(std::move(device)),
      clock_(clock),
      drainLimit_(limits.drainLimit),
      queue_(limits.messages, limits.hardBytes) {
  // Started in the body, when the members run() uses have been constructed.
  thread_ = std::thread([this] { run(); });
}

LiveMidiOutput::~LiveMidiOutput() { finish(); }

void LiveMidiOutput::midiByte(Nanos time, uint8_t byte) {
  parser_.feed(byte, [&](MidiKind kind, std::span<const uint8_t> bytes) {
    if (kind == MidiKind::Stray) return;
    Nanos deadline = clock_.deadline(time);
    clock_.pace(deadline);
    send(kind, bytes, deadline);
  });
}

void LiveMidiOutput::send(MidiKind kind, std::span<const uint8_t> bytes, Nanos deadline) {
  LiveMessage m{deadline, kind, std::vector<uint8_t>(bytes.begin(), bytes.end())};
  if (kind == MidiKind::UnterminatedSysEx) {  // a port takes whole messages only
    m.kind = MidiKind::SysEx;
    m.bytes.push_back(0xF7);
  }
  // Noted before the push, so a Note On counts as sounding even if the queue drops it.
  if (kind == MidiKind::Channel) noteSounding(bytes);
  if (kind == MidiKind::RealTime && bytes[0] == 0xFF) std::fill(sounding_.begin(), sounding_.end(), false);
  lastDeadline_ = std::max(lastDeadline_, deadline);
  queue_.push(std::move(m));
}

void LiveMidiOutput::noteSounding(std::span<const uint8_t> m) {
  size_t channel = m[0] & 0x0F;
  uint8_t type = m[0] & 0xF0;
  if ((type == 0x80 || type == 0x90) && m.size() > 2) {
    // One flag for each channel and note: 91 3C 64 sets 1 * 128 + 60 = 188.
    sounding_[channel * 128 + m[1]] = type == 0x90 && m[2] != 0;
  } else if (type == 0xB0 && m.size() > 2 && (m[1] == 120 || m[1] >= 123)) {  // All Sound Off, All Notes Off
    std::fill(sounding_.begin() + std::ptrdiff_t(channel * 128),
              sounding_.begin() + std::ptrdiff_t(channel * 128 + 128), false);
  }
}

void LiveMidiOutput::run() {
  while (auto m = queue_.popDue(device_->lead())) {
    while (!device_->send(m->kind, m->bytes, m->deadline)) {
      if (queue_.abandoned()) {
        queue_.countDropped(1);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::lock_guard lock(doneMutex_);
  done_ = true;
  doneChanged_.notify_all();
}

// Later calls return "", so the destructor does nothing after an explicit finish().
std::string LiveMidiOutput::finish() {
  if (finished_) return "";
  finished_ = true;
  // Not before the last deadline, or the Note Offs would be due ahead of notes still queued.
  Nanos now = std::max(hostNow(), lastDeadline_);
  for (size_t i = 0; i < sounding_.size(); ++i) {
    if (!sounding_[i]) continue;
    uint8_t off[3] = {uint8_t(0x80 | i / 128), uint8_t(i % 128), 0x40};
    send(MidiKind::Channel, off, now);
  }
  // Only after the Note Offs, because a closed queue refuses messages.
  queue_.close();
  {
    std::unique_lock lock(doneMutex_);
    if (!doneChanged_.wait_until(lock, steadyAt(lastDeadline_ + drainLimit_), [&] { return done_; })) {
      lock.unlock();
      queue_.abandon();
    }
  }
  // Joined first, so that drain() does not run while the sending thread is still using the device.
  thread_.join();
  device_->drain();
  uint64_t dropped = queue_.dropped() + device_->dropped();
  if (dropped == 0) return "";
  return device_->description() + ": " + std::to_string(dropped) + " message" + (dropped == 1 ? "" : "s") +
         " dropped, as it did not keep up";
}

}  // namespace pc

/*
 * Passes MIDI messages from a sending thread to JACK's process thread, which places them at the
 * frame where they are due. send appends records of a header and the message bytes to a ring
 * buffer, and process takes them off in the same order; the ring is made for one writer and one
 * reader. JACK's callbacks hold a plain pointer to the object, so the client is closed before the
 * object goes. drain waits for the ring to empty and then closes the port, after which send must
 * not be called.
 */
#include "platform/midi/jack_midi_port.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace pc {

namespace {

// Four times the largest message, so that even the longest record fits once the ring has emptied;
// otherwise send would return false for it forever.
constexpr size_t kRingBytes = 256 * 1024;
constexpr size_t kLargestMessage = 64 * 1024;

}  // namespace

Result<std::unique_ptr<JackMidiPort>, std::string> JackMidiPort::open(const std::string& clientName,
                                                                      const std::string& destination) {
  auto jack = JackLibrary::load();
  if (!jack) return failure(jack.error());
  std::unique_ptr<JackMidiPort> p(new JackMidiPort);
  p->jack_ = *jack;
  const JackLibrary& j = p->jack_;
  auto client = j.openClient(clientName);
  if (!client) return failure(client.error());
  p->client_ = *client;
  p->port_ = j.port_register(p->client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  p->ring_ = j.ringbuffer_create(kRingBytes);
  if (!p->port_ || !p->ring_) return failure(std::string("JACK: cannot make a MIDI port"));
  // Asked back from JACK, since the server may have altered the client name to make it unique.
  p->portName_ = j.port_name(p->port_);
  p->destination_ = destination;
  // Sized before the client is active, so that process need not allocate memory in the real-time
  // thread.
  p->scratch_.resize(sizeof(Header) + kLargestMessage);
  // The offset between the two clocks in microseconds. With the host at 5,000,000 and JACK at
  // 2,000,000 it is 3,000,000, and send turns a deadline of 5,010,000 into JACK's 2,010,000.
  p->hostMinusJack_ = hostNow() / 1000 - int64_t(j.get_time());
  j.set_process_callback(p->client_, process, p.get());
  j.on_shutdown(p->client_, shutdown, p.get());
  if (j.activate(p->client_) != 0) return failure(std::string("JACK: cannot start the client"));
  if (!destination.empty()) {
    int e = j.connect(p->client_, p->portName_.c_str(), destination.c_str());
    // EEXIST means that the ports are connected already, which is as good.
    if (e != 0 && e != EEXIST) return failure("JACK: cannot connect " + p->portName_ + " to " + destination);
  }
  return p;
}

JackMidiPort::~JackMidiPort() { close(); }

// Deactivating first ends the calls of process, which reads the ring freed below. The null
// pointers let the destructor call this again after drain.
void JackMidiPort::close() {
  if (client_) {
    jack_.deactivate(client_);
    jack_.client_close(client_);
    client_ = nullptr;
  }
  if (ring_) {
    jack_.ringbuffer_free(ring_);
    ring_ = nullptr;
  }
}

std::string JackMidiPort::description() const {
  return "JACK MIDI port " + portName_ + (destination_.empty() ? "" : " to " + destination_);
}

// With 1024 frames at 48000 Hz this is 21.3 ms and 2 ms more; multiplying first keeps the fraction
// of a second.
Nanos JackMidiPort::lead() const {
  // A period, and a little for the sending thread to wake.
  return Nanos(jack_.get_buffer_size(client_)) * kSecond / Nanos(jack_.get_sample_rate(client_)) + 2 * kMillisecond;
}

bool JackMidiPort::send(MidiKind, std::span<const uint8_t> message, Nanos deadline) {
  // True without sending: trying again would not help, so the message is counted as dropped. A
  // full ring gives false below, as space comes back.
  if (gone_ || message.size() > kLargestMessage) {
    ++dropped_;
    return true;
  }
  Header h{deadline / 1000 - hostMinusJack_, uint32_t(message.size())};
  size_t need = sizeof h + message.size();
  if (jack_.ringbuffer_write_space(ring_) < need) return false;
  // One write, so that the process thread never sees a header without its bytes.
  std::vector<uint8_t> record(need);
  std::memcpy(record.data(), &h, sizeof h);
  std::memcpy(record.data() + sizeof h, message.data(), message.size());
  jack_.ringbuffer_write(ring_, reinterpret_cast<const char*>(record.data()), need);
  return true;
}

int JackMidiPort::process(jack_nframes_t frames, void* self) {
  auto& p = *static_cast<JackMidiPort*>(self);
  const JackLibrary& j = p.jack_;
  void* buffer = j.port_get_buffer(p.port_, frames);
  // JACK wants the buffer cleared in each cycle before events are written to it.
  j.midi_clear_buffer(buffer);
  jack_nframes_t cycleStart = j.last_frame_time(p.client_);
  jack_nframes_t lastOffset = 0;
  int written = 0;
  Header h;
  while (j.ringbuffer_read_space(p.ring_) >= sizeof h) {
    // Peeks without removing, so that a record not used in this cycle stays at the head of the
    // ring.
    j.ringbuffer_peek(p.ring_, reinterpret_cast<char*>(&h), sizeof h);
    // Frame counts wrap: the distance from the cycle's start, signed.
    auto rel = int32_t(j.time_to_frames(p.client_, jack_time_t(std::max<int64_t>(h.time, 0))) - cycleStart);
    // In a cycle of 1024 frames, a message at 1500 waits and is at 476 in the next one. Those
    // behind it wait too, which keeps the order.
    if (rel >= int32_t(frames)) break;  // for a later cycle
    // Late messages go to frame 0, and none goes before the one written last, because JACK takes
    // events in time order: 100 after 300 becomes 300.
    jack_nframes_t offset = std::max<jack_nframes_t>(lastOffset, jack_nframes_t(std::max(rel, 0)));
    size_t whole = sizeof h + h.size;
    j.ringbuffer_peek(p.ring_, reinterpret_cast<char*>(p.scratch_.data()), whole);
    if (j.midi_event_write(buffer, offset, p.scratch_.data() + sizeof h, h.size) == 0) {
      ++written;
    } else {
      // The cycle's buffer is full: the next cycle takes it, unless even an empty one cannot.
      if (written > 0) break;
      ++p.dropped_;
    }
    j.ringbuffer_read_advance(p.ring_, whole);
    lastOffset = offset;
  }
  return 0;
}

// Called by JACK when the server goes away; the flag makes send drop messages and ends the wait in
// drain.
void JackMidiPort::shutdown(void* self) { static_cast<JackMidiPort*>(self)->gone_ = true; }

void JackMidiPort::drain() {
  if (!client_) return;
  // Read while the client is still open, because lead asks it for the period.
  auto period = std::chrono::nanoseconds(lead());
  // A limit of one second, in case the process thread no longer empties the ring.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!gone_ && jack_.ringbuffer_read_space(ring_) > 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The last cycle's messages reach the other client before the port goes.
  std::this_thread::sleep_for(2 * period);
  close();
}

}  // namespace pc

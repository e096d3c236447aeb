/*
 * Lists the ALSA sequencer ports that accept MIDI, and sends MIDI messages out through a port of
 * its own. Listing uses a short-lived client that is closed before returning; an opened
 * AlsaMidiPort keeps its client, port and encoder until the destructor. Both start by loading the
 * function table, through which the sequencer is then called. send turns a message into one
 * sequencer event and hands it over at once.
 */
#include "platform/midi/alsa_midi_port.h"

#include <cerrno>
#include <cstring>

namespace pc {

Result<std::vector<AlsaPortInfo>, std::string> listAlsaPorts(const std::string& clientName) {
  auto alsa = AlsaLibrary::load();
  if (!alsa) return failure(alsa.error());
  const AlsaLibrary& a = *alsa;
  auto seq = a.openSequencer(clientName);
  if (!seq) return failure(seq.error());
  std::vector<AlsaPortInfo> ports;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  a.client_info_malloc(&client);
  a.port_info_malloc(&port);
  int self = a.client_id(*seq);
  // Both bits are required: connect_to makes a subscription, so a port that can be written but not
  // subscribed to would be of no use to open.
  constexpr unsigned kTakesMidi = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  // The query moves on from the number that is set, so -1 makes it begin with client 0; the ports
  // of each client below start the same way.
  a.client_info_set_client(client, -1);
  while (a.query_next_client(*seq, client) >= 0) {
    int id = a.client_info_get_client(client);
    if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
    a.port_info_set_client(port, id);
    a.port_info_set_port(port, -1);
    while (a.query_next_port(*seq, port) >= 0) {
      unsigned caps = a.port_info_get_capability(port);
      if ((caps & kTakesMidi) != kTakesMidi || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
      ports.push_back({{id, a.port_info_get_port(port)}, a.client_info_get_name(client), a.port_info_get_name(port)});
    }
  }
  a.port_info_free(port);
  a.client_info_free(client);
  a.seq_close(*seq);
  return ports;
}

Result<std::unique_ptr<AlsaMidiPort>, std::string> AlsaMidiPort::open(const std::string& clientName,
                                                                      const AlsaPortInfo* destination) {
  auto alsa = AlsaLibrary::load();
  if (!alsa) return failure(alsa.error());
  std::unique_ptr<AlsaMidiPort> p(new AlsaMidiPort);
  // The table goes in before anything is opened, because a failure further down destroys p, and
  // its destructor releases what exists through alsa_.
  p->alsa_ = *alsa;
  const AlsaLibrary& a = p->alsa_;
  auto seq = a.openSequencer(clientName);
  if (!seq) return failure(seq.error());
  p->seq_ = *seq;
  p->port_ = a.create_simple_port(p->seq_, "MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (p->port_ < 0) return failure(std::string("cannot make an ALSA sequencer port: ") + a.strerror(p->port_));
  // Sixteen bytes are enough for the short messages; System Exclusive ones, which can be longer,
  // bypass the encoder in send.
  if (a.midi_event_new(16, &p->encoder_) < 0) return failure(std::string("ALSA: out of memory"));
  if (destination) {
    p->destination_ = std::to_string(destination->address.client) + ":" + std::to_string(destination->address.port) +
                      " (" + destination->client + ":" + destination->name + ")";
    if (int e = a.connect_to(p->seq_, p->port_, destination->address.client, destination->address.port); e < 0)
      return failure("cannot connect to the ALSA sequencer port " + p->destination_ + ": " + a.strerror(e));
  }
  return p;
}

AlsaMidiPort::~AlsaMidiPort() {
  if (encoder_) alsa_.midi_event_free(encoder_);
  if (seq_) alsa_.seq_close(seq_);
}

std::string AlsaMidiPort::address() const {
  return std::to_string(alsa_.client_id(seq_)) + ":" + std::to_string(port_);
}

std::string AlsaMidiPort::description() const {
  return "ALSA sequencer port " + address() + (destination_.empty() ? "" : " to " + destination_);
}

bool AlsaMidiPort::send(MidiKind kind, std::span<const uint8_t> message, Nanos) {
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  if (kind == MidiKind::SysEx) {
    // The event points at the caller's bytes instead of holding a copy; ALSA's field is not const,
    // hence the cast.
    snd_seq_ev_set_sysex(&ev, message.size(), const_cast<uint8_t*>(message.data()));
  } else {
    // Clears what an earlier message left in the encoder, so that each one is encoded from its own
    // status byte.
    alsa_.midi_event_reset_encode(encoder_);
    long used = alsa_.midi_event_encode(encoder_, message.data(), long(message.size()), &ev);
    if (used <= 0 || ev.type == SND_SEQ_EVENT_NONE) return true;  // nothing the sequencer carries
  }
  snd_seq_ev_set_source(&ev, port_);
  // Addressed to the subscribers, the event reaches the connected destination and whoever else has
  // subscribed.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  int e = alsa_.event_output_direct(seq_, &ev);
  if (e == -EAGAIN) return false;  // the sequencer's pool is full for now
  // True means the message is done with, not that it arrived: other errors are counted here, and
  // only a full pool gives false.
  if (e < 0) ++dropped_;
  return true;
}

}  // namespace pc

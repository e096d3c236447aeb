// ALSA's library, loaded when a run plays to an ALSA sequencer port: the sequencer functions
// the live output calls. ALSA's own messages to standard error are turned off once it is
// loaded; the output says what went wrong in its own words.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

#include "platform/machine/outcome.h"

namespace pc {

// "" when the host has an ALSA sequencer; else what is missing, for the user ("no ALSA
// sequencer (/dev/snd/seq is missing)").
std::string alsaSequencerMissing();

struct AlsaLibrary {
  static Result<AlsaLibrary, std::string> load();

  decltype(&::snd_seq_open) seq_open = nullptr;
  decltype(&::snd_seq_close) seq_close = nullptr;
  decltype(&::snd_seq_set_client_name) set_client_name = nullptr;
  decltype(&::snd_seq_client_id) client_id = nullptr;
  decltype(&::snd_seq_create_simple_port) create_simple_port = nullptr;
  decltype(&::snd_seq_connect_to) connect_to = nullptr;
  decltype(&::snd_seq_event_output_direct) event_output_direct = nullptr;
  decltype(&::snd_seq_client_info_malloc) client_info_malloc = nullptr;
  decltype(&::snd_seq_client_info_free) client_info_free = nullptr;
  decltype(&::snd_seq_client_info_set_client) client_info_set_client = nullptr;
  decltype(&::snd_seq_client_info_get_client) client_info_get_client = nullptr;
  decltype(&::snd_seq_client_info_get_name) client_info_get_name = nullptr;
  decltype(&::snd_seq_query_next_client) query_next_client = nullptr;
  decltype(&::snd_seq_port_info_malloc) port_info_malloc = nullptr;
  decltype(&::snd_seq_port_info_free) port_info_free = nullptr;
  decltype(&::snd_seq_port_info_set_client) port_info_set_client = nullptr;
  decltype(&::snd_seq_port_info_set_port) port_info_set_port = nullptr;
  decltype(&::snd_seq_port_info_get_port) port_info_get_port = nullptr;
  decltype(&::snd_seq_port_info_get_name) port_info_get_name = nullptr;
  decltype(&::snd_seq_port_info_get_capability) port_info_get_capability = nullptr;
  decltype(&::snd_seq_query_next_port) query_next_port = nullptr;
  decltype(&::snd_midi_event_new) midi_event_new = nullptr;
  decltype(&::snd_midi_event_free) midi_event_free = nullptr;
  decltype(&::snd_midi_event_encode) midi_event_encode = nullptr;
  decltype(&::snd_midi_event_reset_encode) midi_event_reset_encode = nullptr;
  decltype(&::snd_strerror) strerror = nullptr;
  decltype(&::snd_lib_error_set_handler) lib_error_set_handler = nullptr;

  // The sequencer, for output without waiting; why not.
  Result<snd_seq_t*, std::string> openSequencer(const std::string& clientName) const;
};

}  // namespace pc

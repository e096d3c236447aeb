// JACK's client library, loaded when a run plays to a JACK MIDI port (or through JACK's
// audio): the functions the live output calls. JACK's own messages to standard error are
// turned off once it is loaded; the output says what went wrong in its own words.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <string>

#include "platform/machine/outcome.h"

namespace pc {

struct JackLibrary {
  // The library (loaded once for the process, with its messages turned off); why not.
  static Result<JackLibrary, std::string> load();

  decltype(&::jack_client_open) client_open = nullptr;
  decltype(&::jack_client_close) client_close = nullptr;
  decltype(&::jack_get_client_name) get_client_name = nullptr;
  decltype(&::jack_activate) activate = nullptr;
  decltype(&::jack_deactivate) deactivate = nullptr;
  decltype(&::jack_set_process_callback) set_process_callback = nullptr;
  decltype(&::jack_on_shutdown) on_shutdown = nullptr;
  decltype(&::jack_port_register) port_register = nullptr;
  decltype(&::jack_port_name) port_name = nullptr;
  decltype(&::jack_port_get_buffer) port_get_buffer = nullptr;
  decltype(&::jack_connect) connect = nullptr;
  decltype(&::jack_get_ports) get_ports = nullptr;
  decltype(&::jack_free) free = nullptr;
  decltype(&::jack_get_sample_rate) get_sample_rate = nullptr;
  decltype(&::jack_get_buffer_size) get_buffer_size = nullptr;
  decltype(&::jack_last_frame_time) last_frame_time = nullptr;
  decltype(&::jack_time_to_frames) time_to_frames = nullptr;
  decltype(&::jack_get_time) get_time = nullptr;
  decltype(&::jack_midi_clear_buffer) midi_clear_buffer = nullptr;
  decltype(&::jack_midi_event_write) midi_event_write = nullptr;
  decltype(&::jack_midi_max_event_size) midi_max_event_size = nullptr;
  decltype(&::jack_ringbuffer_create) ringbuffer_create = nullptr;
  decltype(&::jack_ringbuffer_free) ringbuffer_free = nullptr;
  decltype(&::jack_ringbuffer_write_space) ringbuffer_write_space = nullptr;
  decltype(&::jack_ringbuffer_read_space) ringbuffer_read_space = nullptr;
  decltype(&::jack_ringbuffer_write) ringbuffer_write = nullptr;
  decltype(&::jack_ringbuffer_peek) ringbuffer_peek = nullptr;
  decltype(&::jack_ringbuffer_read_advance) ringbuffer_read_advance = nullptr;
  decltype(&::jack_set_error_function) set_error_function = nullptr;
  decltype(&::jack_set_info_function) set_info_function = nullptr;

  // A client of the running server, which it does not start; why not ("no JACK server is
  // running").
  Result<jack_client_t*, std::string> openClient(const std::string& name) const;
};

}  // namespace pc

/*
 * Loads JACK's client library at run time into a table of function pointers, and opens clients
 * through it. load must succeed before openClient is called, since a default-made table holds null
 * pointers. It also replaces JACK's message handlers, so that a failed attempt to open a client is
 * reported through the returned error.
 */
#include "platform/midi/jack_library.h"

#include "platform/machine/shared_library.h"

namespace pc {

namespace {

// Handler for both JACK's errors and its information; it drops the text.
void quiet(const char*) {}

}  // namespace

Result<JackLibrary, std::string> JackLibrary::load() {
  // The versioned name comes first, because the plain one is often installed with the development
  // files alone.
  auto opened = SharedLibrary::open({"libjack.so.0", "libjack.so"});
  if (!opened) return failure("cannot load JACK: " + opened.error());
  SharedLibrary& l = *opened;
  JackLibrary j;
  l.resolve("jack_client_open", j.client_open);
  l.resolve("jack_client_close", j.client_close);
  l.resolve("jack_get_client_name", j.get_client_name);
  l.resolve("jack_activate", j.activate);
  l.resolve("jack_deactivate", j.deactivate);
  l.resolve("jack_set_process_callback", j.set_process_callback);
  l.resolve("jack_on_shutdown", j.on_shutdown);
  l.resolve("jack_port_register", j.port_register);
  l.resolve("jack_port_name", j.port_name);
  l.resolve("jack_port_get_buffer", j.port_get_buffer);
  l.resolve("jack_connect", j.connect);
  l.resolve("jack_get_ports", j.get_ports);
  // This is JACK's own release function, for memory JACK handed out, such as the array from
  // get_ports.
  l.resolve("jack_free", j.free);
  l.resolve("jack_get_sample_rate", j.get_sample_rate);
  l.resolve("jack_get_buffer_size", j.get_buffer_size);
  l.resolve("jack_last_frame_time", j.last_frame_time);
  l.resolve("jack_time_to_frames", j.time_to_frames);
  l.resolve("jack_get_time", j.get_time);
  l.resolve("jack_midi_clear_buffer", j.midi_clear_buffer);
  l.resolve("jack_midi_event_write", j.midi_event_write);
  l.resolve("jack_midi_max_event_size", j.midi_max_event_size);
  l.resolve("jack_ringbuffer_create", j.ringbuffer_create);
  l.resolve("jack_ringbuffer_free", j.ringbuffer_free);
  l.resolve("jack_ringbuffer_write_space", j.ringbuffer_write_space);
  l.resolve("jack_ringbuffer_read_space", j.ringbuffer_read_space);
  l.resolve("jack_ringbuffer_write", j.ringbuffer_write);
  l.resolve("jack_ringbuffer_peek", j.ringbuffer_peek);
  l.resolve("jack_ringbuffer_read_advance", j.ringbuffer_read_advance);
  l.resolve("jack_set_error_function", j.set_error_function);
  l.resolve("jack_set_info_function", j.set_info_function);
  // Has to come before the two calls below, which already go through the table.
  if (!l.missing().empty()) return failure("cannot load JACK: it has no " + l.missing());
  j.set_error_function(quiet);
  j.set_info_function(quiet);
  return j;
}

Result<jack_client_t*, std::string> JackLibrary::openClient(const std::string& name) const {
  jack_status_t status{};
  // JackNoStartServer keeps the library from launching a server when none is running.
  jack_client_t* client = client_open(name.c_str(), JackNoStartServer, &status);
  if (client) return client;
  // The status is a set of bits, in which a general failure bit can stand beside a specific one,
  // so single bits are tested instead of comparing the whole value. What neither test recognises
  // is reported as a number.
  if (status & JackServerFailed) return failure(std::string("no JACK server is running"));
  if (status & JackNameNotUnique) return failure("the JACK client name " + name + " is taken");
  return failure("the JACK server refused a client (status " + std::to_string(int(status)) + ")");
}

}  // namespace pc

/*
 * Binds the ALSA sequencer functions at run time and opens an output client with them. load() must
 * succeed first, since openSequencer calls through the pointers it filled; failures come back as
 * messages.
 */
#include "platform/midi/alsa_library.h"

#include <unistd.h>

#include "platform/machine/shared_library.h"

namespace pc {

namespace {

// Swallows ALSA's error messages, which the library would otherwise print to stderr; failures are
// reported through Result instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::string alsaSequencerMissing() {
  // A missing device node and one without read and write permission get different messages; an
  // empty string means both tests passed.
  if (::access("/dev/snd/seq", F_OK) != 0) return "no ALSA sequencer (/dev/snd/seq is missing)";
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return "no ALSA sequencer (/dev/snd/seq cannot be opened)";
  return "";
}

Result<AlsaLibrary, std::string> AlsaLibrary::load() {
  auto opened = SharedLibrary::open({"libasound.so.2", "libasound.so"});
  if (!opened) return failure("cannot load ALSA: " + opened.error());
  // The pointers resolved here outlive `opened`: SharedLibrary never closes its handle, and the
  // library is opened with RTLD_NODELETE.
  SharedLibrary& l = *opened;
  AlsaLibrary a;
  l.resolve("snd_seq_open", a.seq_open);
  l.resolve("snd_seq_close", a.seq_close);
  l.resolve("snd_seq_set_client_name", a.set_client_name);
  l.resolve("snd_seq_client_id", a.client_id);
  l.resolve("snd_seq_create_simple_port", a.create_simple_port);
  l.resolve("snd_seq_connect_to", a.connect_to);
  l.resolve("snd_seq_event_output_direct", a.event_output_direct);
  l.resolve("snd_seq_client_info_malloc", a.client_info_malloc);
  l.resolve("snd_seq_client_info_free", a.client_info_free);
  l.resolve("snd_seq_client_info_set_client", a.client_info_set_client);
  l.resolve("snd_seq_client_info_get_client", a.client_info_get_client);
  l.resolve("snd_seq_client_info_get_name", a.client_info_get_name);
  l.resolve("snd_seq_query_next_client", a.query_next_client);
  l.resolve("snd_seq_port_info_malloc", a.port_info_malloc);
  l.resolve("snd_seq_port_info_free", a.port_info_free);
  l.resolve("snd_seq_port_info_set_client", a.port_info_set_client);
  l.resolve("snd_seq_port_info_set_port", a.port_info_set_port);
  l.resolve("snd_seq_port_info_get_port", a.port_info_get_port);
  l.resolve("snd_seq_port_info_get_name", a.port_info_get_name);
  l.resolve("snd_seq_port_info_get_capability", a.port_info_get_capability);
  l.resolve("snd_seq_query_next_port", a.query_next_port);
  l.resolve("snd_midi_event_new", a.midi_event_new);
  l.resolve("snd_midi_event_free", a.midi_event_free);
  l.resolve("snd_midi_event_encode", a.midi_event_encode);
  l.resolve("snd_midi_event_reset_encode", a.midi_event_reset_encode);
  l.resolve("snd_strerror", a.strerror);
  l.resolve("snd_lib_error_set_handler", a.lib_error_set_handler);
  // One check after all the lookups is enough, as resolve() remembers the first name not found. It
  // has to come before the handler is set, which calls through one of these pointers.
  if (!l.missing().empty()) return failure("cannot load ALSA: it has no " + l.missing());
  a.lib_error_set_handler(quiet);
  return a;
}

Result<snd_seq_t*, std::string> AlsaLibrary::openSequencer(const std::string& clientName) const {
  if (std::string missing = alsaSequencerMissing(); !missing.empty()) return failure(missing);
  snd_seq_t* seq = nullptr;
  // `strerror` is the pointer to snd_strerror here, not the C function, so it also knows ALSA's
  // own error codes.
  if (int e = seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK); e < 0)
    return failure(std::string("cannot open the ALSA sequencer: ") + strerror(e));
  set_client_name(seq, clientName.c_str());
  return seq;
}

}  // namespace pc

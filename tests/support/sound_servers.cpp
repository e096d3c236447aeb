/*
 * Starts private JACK and PulseAudio servers as child processes and records MIDI through JACK or
 * the ALSA sequencer. A server's constructor returns once a probe gets an answer, or after filling
 * in why_, so callers look at why() before using the object. The environment variables set here
 * lead both this process and the programs it starts to the private server. JACK messages cross
 * from the audio thread to the test through a ring buffer, while ALSA events are polled for on the
 * caller's thread.
 */
#include "tests/support/sound_servers.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/host_command.h"

extern char** environ;

namespace ordane::test {

namespace {

using Clock = std::chrono::steady_clock;

bool onPath(const std::string& program) {
  return runHost("command -v " + shellQuoted(program) + " >/dev/null").status == 0;
}

// A name no other test process uses at the same time.
std::string uniqueName(const std::string& prefix) {
  // The process id tells test processes apart, the counter the names within one process.
  static std::atomic<int> counter{0};
  return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Given to JACK as its error and info handler, so that failed probes during a server's start do
// not fill the test's output.
void quiet(const char*) {}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error becomes a copy of standard output's descriptor, so the two share one file
  // position and do not overwrite each other in the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  // The pointers lead into argv's strings, which outlive the spawn call; the list must end in a
  // null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // With pid_ at -1 the other methods treat the process as already ended, and wait() returns -1.
  if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// Also collects the exit status when the process has ended. Clearing pid_ then matters: the system
// may give the number to another process, which a later signal would hit.
bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

// Returns the stored status when running() or stop() has already collected it.
int ChildProcess::wait() {
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return status_;
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGINT);
  auto limit = Clock::now() + std::chrono::seconds(2);
  while (running()) {
    if (Clock::now() > limit) {
      ::kill(pid_, SIGKILL);
      // Even a killed process has to be waited for, or it stays behind as a zombie.
      wait();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

JackServer::JackServer(int period) : name_(uniqueName("ordane-test")) {
  if (!onPath("jackd")) {
    why_ = "jackd is not installed (Debian's jackd2)";
    return;
  }
  // JACK's servers share a registry in /dev/shm that two starting at once can trip over: one
  // test's server at a time on the machine.
  lock_ = ::open("/tmp/ordane-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Waits here while another test holds the lock, which lasts until the destructor closes the
  // descriptor. Close-on-exec keeps jackd from inheriting it and holding the lock longer.
  if (lock_ >= 0) ::flock(lock_, LOCK_EX);
  ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  jack_set_error_function(quiet);
  jack_set_info_function(quiet);
  jackd_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"jackd", "-n", name_, "--no-realtime", "--sync", "--timeout", "4000", "-d", "dummy",
                               "-r", "48000", "-p", std::to_string(period)},
      dir_.path() / "jackd.log");
  auto limit = Clock::now() + std::chrono::seconds(10);
  // Stops early when jackd exits, so a server that fails at once does not cost the full ten
  // seconds.
  while (Clock::now() < limit && jackd_->running()) {
    jack_status_t status;
    // A client that opens proves that the server answers. JackNoStartServer keeps the library from
    // starting a server of its own instead.
    if (jack_client_t* probe = jack_client_open("ordane-probe", JackNoStartServer, &status)) {
      jack_client_close(probe);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream log(dir_.path() / "jackd.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // Keeps the last 300 characters of the log, or all of a shorter one.
  why_ = "the JACK server did not start: " + text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

JackServer::~JackServer() {
  // The server must be gone before the lock is released; left to the member's own destruction, it
  // would still run when the next test starts one.
  jackd_.reset();
  ::unsetenv("JACK_DEFAULT_SERVER");
  if (lock_ >= 0) ::close(lock_);
}

JackMidiRecorder::JackMidiRecorder(const std::string& name) : name_(name) {
  jack_status_t status{};
  // A server just started may still turn a client away for a moment.
  for (int tries = 0; !client_ && tries < 20; ++tries) {
    // The exact name is required because port() builds the address from it; otherwise JACK could
    // rename the client. Twenty tries 50 ms apart give the server about a second.
    client_ = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackUseExactName), &status);
    if (!client_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!client_) {
    why_ = "cannot open a JACK client (status " + std::to_string(int(status)) + ")";
    return;
  }
  in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // Holds 1 MiB and needs no lock between one writer and one reader, so the process callback never
  // waits for the test. It must exist before the client is activated.
  ring_ = jack_ringbuffer_create(1 << 20);
  jack_set_process_callback(client_, process, this);
  if (!in_ || !ring_ || jack_activate(client_) != 0) why_ = "cannot start the JACK client";
}

JackMidiRecorder::~JackMidiRecorder() {
  if (client_) {
    // After this the callback no longer runs, so the ring buffer it writes to can be freed below.
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  if (ring_) jack_ringbuffer_free(ring_);
}

// Runs on JACK's thread once per cycle and stores each message as a record: 8 bytes of time, 4 of
// size, then the data.
int JackMidiRecorder::process(jack_nframes_t frames, void* self) {
  auto& r = *static_cast<JackMidiRecorder*>(self);
  void* buffer = jack_port_get_buffer(r.in_, frames);
  jack_nframes_t start = jack_last_frame_time(r.client_);
  uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t ev;
    if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
    // An event's time counts frames from the start of its cycle: 64 in a cycle starting at frame
    // 48000 means frame 48064, which JACK converts to microseconds.
    int64_t micros = int64_t(jack_frames_to_time(r.client_, start + ev.time));
    uint32_t size = uint32_t(ev.size);
    // A message goes in whole or is dropped, as a partial record would put the reader out of step.
    // Three MIDI bytes need 15 bytes of space.
    if (jack_ringbuffer_write_space(r.ring_) < sizeof micros + sizeof size + size) continue;
    jack_ringbuffer_write(r.ring_, reinterpret_cast<const char*>(&micros), sizeof micros);
    jack_ringbuffer_write(r.ring_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(r.ring_, reinterpret_cast<const char*>(ev.buffer), size);
  }
  return 0;
}

// Moves new records into taken_ and returns a copy of everything since the start, so repeated
// calls return earlier messages again.
std::vector<TimedMidiMessage> JackMidiRecorder::take() {
  if (!ring_) return {};
  // The process thread writes a record's three parts before the next cycle: whole records only.
  for (;;) {
    int64_t micros;
    uint32_t size;
    char head[sizeof micros + sizeof size];
    if (jack_ringbuffer_read_space(ring_) < sizeof head) break;
    jack_ringbuffer_peek(ring_, head, sizeof head);
    std::memcpy(&micros, head, sizeof micros);
    std::memcpy(&size, head + sizeof micros, sizeof size);
    // The head was only peeked at, so a record whose data is still being written stays in the ring
    // for the next call.
    if (jack_ringbuffer_read_space(ring_) < sizeof head + size) break;
    jack_ringbuffer_read_advance(ring_, sizeof head);
    std::vector<uint8_t> bytes(size);
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(bytes.data()), size);
    taken_.push_back({micros, std::move(bytes)});
  }
  return taken_;
}

AlsaMidiRecorder::AlsaMidiRecorder() {
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
    why_ = "no ALSA sequencer (/dev/snd/seq is missing)";
    return;
  }
  snd_seq_t* seq = nullptr;
  // Non-blocking mode lets takeUntilQuiet() notice silence; a blocking read would hang once events
  // stop.
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    why_ = "cannot open the ALSA sequencer";
    return;
  }
  seq_ = seq;
  snd_seq_set_client_name(seq, "ordane-test-recorder");
  client_ = snd_seq_client_id(seq);
  // The two capabilities let other clients send to the port and subscribe to it.
  port_ = snd_seq_create_simple_port(seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                     SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port_ < 0) why_ = "cannot make an ALSA sequencer port";
}

AlsaMidiRecorder::~AlsaMidiRecorder() {
  if (seq_) snd_seq_close(static_cast<snd_seq_t*>(seq_));
}

std::string AlsaMidiRecorder::address() const { return std::to_string(client_) + ":" + std::to_string(port_); }

// The wait starts at the call and begins anew with each event: with 200 and no events it returns
// an empty list after about 200 ms.
std::vector<std::vector<uint8_t>> AlsaMidiRecorder::takeUntilQuiet(int quietMillis) {
  std::vector<std::vector<uint8_t>> messages;
  auto* seq = static_cast<snd_seq_t*>(seq_);
  if (!seq) return messages;
  snd_midi_event_t* decoder = nullptr;
  snd_midi_event_new(1 << 16, &decoder);
  snd_midi_event_no_status(decoder, 1);  // every message with its status byte
  std::vector<unsigned char> buffer(1 << 16);
  auto lastArrival = Clock::now();
  while (Clock::now() - lastArrival < std::chrono::milliseconds(quietMillis)) {
    snd_seq_event_t* ev = nullptr;
    if (snd_seq_event_input(seq, &ev) < 0 || !ev) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Set before decoding, so an event without a MIDI form also prolongs the wait, though it adds
    // no message.
    lastArrival = Clock::now();
    long n = snd_midi_event_decode(decoder, buffer.data(), long(buffer.size()), ev);
    if (n > 0) messages.emplace_back(buffer.begin(), buffer.begin() + n);
  }
  snd_midi_event_free(decoder);
  return messages;
}

PulseServer::PulseServer() {
  if (!onPath("pulseaudio")) {
    why_ = "pulseaudio is not installed";
    return;
  }
  std::filesystem::path socket = dir_.path() / "native";
  std::ofstream(dir_.path() / "default.pa") << "load-module module-native-protocol-unix socket=" << socket.string()
                                            << " auth-anonymous=1\n"
                                               "load-module module-null-sink sink_name=rec rate=44100\n"
                                               "set-default-sink rec\n";
  // Its runtime files in the test's directory, not the user's.
  std::string home = "HOME=" + dir_.path().string(), runtime = "XDG_RUNTIME_DIR=" + dir_.path().string();
  // The env command changes HOME and the runtime directory for the server alone; the test process
  // keeps its own.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"env", home, runtime, "pulseaudio", "-n", "-F", (dir_.path() / "default.pa").string(),
                               "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr"},
      dir_.path() / "pulseaudio.log");
  std::string server = "unix:" + socket.string();
  auto limit = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < limit && server_->running()) {
    // The socket file alone does not prove a working server, so pactl must get an answer too.
    // PULSE_SERVER is set only after that.
    if (std::filesystem::exists(socket) &&
        runHost("PULSE_SERVER=" + shellQuoted(server) + " pactl info >/dev/null").status == 0) {
      ::setenv("PULSE_SERVER", server.c_str(), 1);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream log(dir_.path() / "pulseaudio.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  why_ = "the PulseAudio server did not start: " + text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

PulseServer::~PulseServer() {
  server_.reset();
  ::unsetenv("PULSE_SERVER");
}

}  // namespace ordane::test

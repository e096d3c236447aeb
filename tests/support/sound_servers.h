// Sound servers started by a test, as CI has no sound hardware: a JACK server with its dummy
// driver, a PulseAudio server with a null sink, and clients of the test's own that record what
// reaches them (MIDI from JACK or the ALSA sequencer, audio through sox). Each server gets a
// name of its own (the environment's JACK_DEFAULT_SERVER, PULSE_SERVER), which the programs
// the test starts inherit. Where a server cannot start, why() says so for the skip.
#pragma once

#include <sys/types.h>

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_drives.h"

namespace ordane::test {

// A process of the test's own, ended (SIGINT, then SIGKILL) when the object goes.
class ChildProcess {
 public:
  // `argv[0]` found on the PATH; output to `log`.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool running();
  // Waits for its end: the exit status, -1 when it did not exit normally.
  int wait();
  // SIGINT and a wait for its end (SIGKILL after two seconds).
  void stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class JackServer {
 public:
  // The dummy driver at 48000 Hz with periods of `period` frames, in synchronous mode with a
  // long timeout: on a loaded machine a cycle waits for every client rather than losing what a
  // late one wrote.
  explicit JackServer(int period = 128);
  ~JackServer();
  // "" once the server answers; else why it does not.
  const std::string& why() const { return why_; }
  const std::string& name() const { return name_; }

 private:
  TempDir dir_{"jackd"};
  int lock_ = -1;
  std::string name_, why_;
  std::unique_ptr<ChildProcess> jackd_;
};

struct TimedMidiMessage {
  int64_t micros;  // JACK's clock, the host's monotonic one
  std::vector<uint8_t> bytes;
};

// A JACK client with one MIDI input, "<name>:in", that keeps every message with its time.
class JackMidiRecorder {
 public:
  explicit JackMidiRecorder(const std::string& name);
  ~JackMidiRecorder();
  const std::string& why() const { return why_; }
  std::string port() const { return name_ + ":in"; }
  // What has arrived so far, in order.
  std::vector<TimedMidiMessage> take();

 private:
  static int process(jack_nframes_t frames, void* self);

  std::string name_, why_;
  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::vector<TimedMidiMessage> taken_;
};

// A client of the ALSA sequencer with one input port that keeps every message.
class AlsaMidiRecorder {
 public:
  AlsaMidiRecorder();
  ~AlsaMidiRecorder();
  const std::string& why() const { return why_; }
  std::string address() const;  // "CLIENT:PORT"
  // What arrives until nothing more has for `quiet` milliseconds.
  std::vector<std::vector<uint8_t>> takeUntilQuiet(int quietMillis);

 private:
  std::string why_;
  void* seq_ = nullptr;
  int client_ = -1, port_ = -1;
};

class PulseServer {
 public:
  // A null sink "rec", the default one, whose monitor "rec.monitor" can be recorded.
  PulseServer();
  ~PulseServer();
  const std::string& why() const { return why_; }

 private:
  TempDir dir_{"pulse"};
  std::string why_;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace ordane::test

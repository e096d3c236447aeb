// The host's MIDI ports that take MIDI (ALSA sequencer ports and JACK MIDI inputs), and the
// port the host's --midi-port NAME names: an ALSA address ("128:0"), a port's whole name
// ("FLUID Synth (1234):Synth input port (1234:0)", "fluidsynth:midi_00"), or a part of one
// name alone, upper or lower case ("fluid"); "virtual" makes a port for others to connect to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/outcome.h"
#include "platform/midi/live_device.h"

namespace pc {

struct HostMidiPort {
  bool jack = false;
  std::string address;  // ALSA "128:0"; JACK the port's name
  std::string name;     // "client:port"
};

struct HostMidiPorts {
  std::vector<HostMidiPort> ports;
  // Why each system offers none ("no ALSA sequencer (/dev/snd/seq is missing)"); "" when it
  // is there.
  std::string alsaMissing, jackMissing;
};

HostMidiPorts listHostMidiPorts(const std::string& clientName);
// The text of --midi-port list.
std::string describeHostMidiPorts(const HostMidiPorts& ports);

struct OpenedMidiPort {
  std::unique_ptr<LiveMidiDevice> device;
  std::string note;  // for a virtual port: where others find it
};

// The port `request` names (see above), opened as a client named `clientName`; why not.
Result<OpenedMidiPort, std::string> openHostMidiPort(const std::string& request, const std::string& clientName);

}  // namespace pc

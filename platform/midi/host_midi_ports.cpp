/*
 * Gathers the host's ALSA and JACK MIDI ports into one list, prints that list, and opens the port
 * that a request names. Opening lists the ports afresh, looks for an exact match and then for a
 * partial one, and insists on a single result before it connects. The request "virtual" skips the
 * list and makes an unconnected port instead. A system that cannot be reached leaves its reason in
 * the list, and the error messages repeat it.
 */
#include "platform/midi/host_midi_ports.h"

#include <algorithm>
#include <cctype>

#include "platform/midi/alsa_midi_port.h"
#include "platform/midi/jack_midi_port.h"

namespace pc {

namespace {

// tolower is undefined for negative values, which a plain char can hold for bytes above 7Fh, hence
// the cast.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// An empty result with missing left empty means that JACK runs but has no MIDI inputs.
std::vector<HostMidiPort> jackPorts(const std::string& clientName, std::string& missing) {
  auto jack = JackLibrary::load();
  if (!jack) {
    missing = jack.error();
    return {};
  }
  auto client = jack->openClient(clientName);
  if (!client) {
    missing = client.error();
    return {};
  }
  std::vector<HostMidiPort> ports;
  // An input in JACK's terms is a port that takes data. The array ends with a null pointer, is
  // itself null when nothing matches, and must go back through JACK's own free once the names are
  // copied.
  if (const char** names = jack->get_ports(*client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
    for (const char** n = names; *n; ++n) ports.push_back({true, *n, *n});
    jack->free(names);
  }
  jack->client_close(*client);
  return ports;
}

std::string unavailable(const HostMidiPorts& p) {
  std::string s;
  for (const std::string* m : {&p.alsaMissing, &p.jackMissing})
    if (!m->empty()) s += (s.empty() ? "" : ", ") + *m;
  return s;
}

// Tries ALSA first and JACK when ALSA is missing or fails; alsaWhy keeps the first reason, so that
// the final message can give both.
Result<OpenedMidiPort, std::string> openVirtual(const std::string& clientName) {
  std::string alsaWhy = alsaSequencerMissing();
  if (alsaWhy.empty()) {
    auto alsa = AlsaMidiPort::open(clientName, nullptr);
    if (alsa) {
      // The note asks the device for its address, so it is made before the device is moved out.
      std::string note = "MIDI out on ALSA sequencer port " + (*alsa)->address() + " (" + clientName + ":MIDI out)";
      return OpenedMidiPort{std::move(*alsa), note};
    }
    alsaWhy = alsa.error();
  }
  auto jack = JackMidiPort::open(clientName, "");
  if (jack) {
    std::string note = "MIDI out on JACK MIDI port " + (*jack)->portName();
    return OpenedMidiPort{std::move(*jack), note};
  }
  return failure("--midi-port virtual: no MIDI system to make a port on: " + alsaWhy + ", " + jack.error());
}

}  // namespace

HostMidiPorts listHostMidiPorts(const std::string& clientName) {
  HostMidiPorts p;
  if (auto alsa = listAlsaPorts(clientName)) {
    for (const AlsaPortInfo& a : *alsa)
      p.ports.push_back(
          {false, std::to_string(a.address.client) + ":" + std::to_string(a.address.port), a.client + ":" + a.name});
  } else {
    p.alsaMissing = alsa.error();
  }
  std::vector<HostMidiPort> jack = jackPorts(clientName, p.jackMissing);
  p.ports.insert(p.ports.end(), jack.begin(), jack.end());
  return p;
}

std::string describeHostMidiPorts(const HostMidiPorts& p) {
  std::string s;
  for (bool jack : {false, true}) {
    const std::string& missing = jack ? p.jackMissing : p.alsaMissing;
    s += jack ? "JACK MIDI inputs:\n" : "ALSA sequencer ports:\n";
    if (!missing.empty()) {
      s += "  (" + missing + ")\n";
      continue;
    }
    size_t shown = 0;
    for (const HostMidiPort& port : p.ports) {
      if (port.jack != jack) continue;
      ++shown;
      s += jack ? "  " + port.name + "\n"
                : "  " + port.address + std::string(port.address.size() < 8 ? 8 - port.address.size() : 1, ' ') +
                      port.name + "\n";
    }
    if (!shown) s += "  (none)\n";
  }
  return s;
}

Result<OpenedMidiPort, std::string> openHostMidiPort(const std::string& request, const std::string& clientName) {
  if (request == "virtual") return openVirtual(clientName);
  HostMidiPorts all = listHostMidiPorts(clientName);
  // Stops here only if both systems are missing; if one is there without ports, the request ends
  // as "no such port" below.
  if (all.ports.empty() && !all.alsaMissing.empty() && !all.jackMissing.empty())
    return failure("--midi-port " + request + ": no MIDI port to connect to: " + unavailable(all));
  std::vector<const HostMidiPort*> found;
  for (const HostMidiPort& p : all.ports)
    if (p.address == request || p.name == request) found.push_back(&p);
  // Parts of names count only when nothing matched exactly, so "synth:midi_1" picks that port even
  // if "synth:midi_10" exists too.
  if (found.empty())
    for (const HostMidiPort& p : all.ports)
      if (lower(p.name).find(lower(request)) != std::string::npos) found.push_back(&p);
  if (found.empty()) {
    std::string why = "--midi-port " + request + ": no such port (--midi-port list lists them)";
    if (std::string u = unavailable(all); !u.empty()) why += "; " + u;
    return failure(why);
  }
  // Several matches are an error that lists them, so that the user can repeat the request with an
  // address or a whole name.
  if (found.size() > 1) {
    std::string names;
    for (const HostMidiPort* p : found)
      names += (names.empty() ? "" : ", ") + (p->jack ? p->name : p->address + " " + p->name);
    return failure("--midi-port " + request + " names more than one port: " + names);
  }
  const HostMidiPort& port = *found.front();
  if (port.jack) {
    auto jack = JackMidiPort::open(clientName, port.address);
    if (!jack) return failure("--midi-port " + request + ": " + jack.error());
    return OpenedMidiPort{std::move(*jack), ""};
  }
  AlsaPortInfo info;
  size_t colon = port.address.find(':');
  // The address was put together by listHostMidiPorts, so it has a colon with a number on each
  // side: "128:0" gives 128 and 0.
  info.address = {std::stoi(port.address.substr(0, colon)), std::stoi(port.address.substr(colon + 1))};
  size_t nameColon = port.name.find(':');
  // The two halves are for messages, where open joins them with a colon again; the connection
  // itself goes by the numbers.
  info.client = port.name.substr(0, nameColon);
  info.name = nameColon == std::string::npos ? "" : port.name.substr(nameColon + 1);
  auto alsa = AlsaMidiPort::open(clientName, &info);
  if (!alsa) return failure("--midi-port " + request + ": " + alsa.error());
  return OpenedMidiPort{std::move(*alsa), ""};
}

}  // namespace pc

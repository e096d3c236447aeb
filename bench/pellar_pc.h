// The stepped PC the PELLAR benchmarks run on: C: on a host directory, the hardware's Sound
// Blaster and MPU-401 behind the chosen memory manager, and PELLAR installed for the MPU-401
// at 330h on the Sound Blaster's IRQ 5.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/host/pc_hardware.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

struct PellarPc {
  static pc::HardwareConfig hardwareWith(pc::MemoryManagerKind manager) {
    pc::HardwareConfig h;
    h.memoryManager = pc::MemoryManagerConfig{manager};
    return h;
  }
  static pc::DosConfig dosConfig(const std::filesystem::path& dir, const pc::ProgramRegistry& programs) {
    pc::DosConfig config;
    config.drives['C'] = dir;
    config.programs = &programs;
    config.consoleOut = [](std::string_view) {};
    return config;
  }

  PellarPc(const std::filesystem::path& dir, const pc::ProgramRegistry& programs, pc::MemoryManagerKind manager,
           pc::MidiSink& sink)
      : hardware(hardwareWith(manager)),
        bios(m, pc::BiosConfig{80, 25, false, hardware.biosComPorts()}),
        dos(m, dosConfig(dir, programs)),
        devices(m, sink, hardware) {
    auto run = dos.run("Z:\\PELLAR.EXE", "/MPU:330 /SB:220 /IRQ:5");
    installExitCode = run ? *run : -1;
  }

  pc::Machine m;
  pc::HardwareConfig hardware;
  pc::Bios bios;
  pc::Dos dos;
  pc::PcHardware devices;
  int installExitCode = -1;  // PELLAR's: 0 when it went resident
};

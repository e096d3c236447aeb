// PELLAR's installer: the whole run from the banner to terminate-and-stay-resident.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/installer/options.h"
#include "emulator/resident/resident_layout.h"
#include "platform/machine/machine.h"

namespace pellar {

// Where a run keeps what it needs only until it goes resident: behind the resident image, in
// the part of its memory block that DOS takes back.
inline constexpr uint16_t kInstallerArea = (kResidentEnd + 15) / 16 * 16;  // from the code segment
inline constexpr uint16_t kTextBuffer = kInstallerArea;                    // 256 bytes
inline constexpr uint16_t kIoBuffer = kInstallerArea + 0x100;              // 16 bytes
inline constexpr uint16_t kNameBuffer = kInstallerArea + 0x110;            // 16 bytes
inline constexpr uint16_t kProgramParagraphs = 0x10 + (kInstallerArea + 0x200) / 16;

struct Installer {
  Installer(pc::Machine& machine, uint16_t pspSegment)
      : m(machine), psp(pspSegment), code(uint16_t(pspSegment + 0x10)) {}

  pc::Machine& m;
  uint16_t psp;
  uint16_t code;  // the resident code's segment
  Options options;
  bool sbVectorHooked = false;
};

// The run; its exit code, or no return when the program stays resident.
int RunPellar(Installer& p);

// Part one of the run: banner, options, memory manager, already-resident check and the
// hardware checks with their messages. 0 when the installation may go on, else the exit code.
int InstallerMain(Installer& p);

// QEMM first, then EMM386; fills the memory-manager fields of ResidentConfig.
bool DetectMemoryManager(Installer& p);
// Whether a copy has gone resident: its incremented signature somewhere in memory.
bool AlreadyResident(pc::Machine& m);

// Prints through DOS function 09h.
void Print(Installer& p, std::string_view text);

// The number forms of the messages: a port as three hexadecimal digits ("330"), an IRQ as
// two characters ("10", "5 "), a DSP version as "4.05)".
std::string PortText(uint16_t port);
std::string IrqText(uint8_t irq);
std::string DspVersionText(uint8_t major, uint8_t minor);

}  // namespace pellar

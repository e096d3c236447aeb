/*
 * Takes a run from the banner to termination as a resident program. RunPellar places the image
 * before anything is written to the configuration inside it; InstallerMain then settles the
 * options and makes the checks, the traps are installed, the emulator is initialised and
 * goResident ends the run. Non-zero exit codes travel back up through the return values. A failure
 * after the Sound Blaster test also has to give the interrupt vector back, which sbVectorHooked
 * records.
 */
#include "emulator/installer/installer.h"

#include "emulator/installer/hardware.h"
#include "emulator/installer/messages.h"
#include "emulator/mpu/mpu.h"
#include "emulator/output/output_state.h"
#include "emulator/resident/resident.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"

namespace pellar {

namespace {

constexpr uint16_t kMpuLowest = 0x220, kMpuHighest = 0x350;
constexpr uint16_t kSbLowest = 0x220, kSbHighest = 0x280;
constexpr uint8_t kIrqLowest = 2, kIrqHighest = 11;

std::string readCommandTail(const pc::Memory& mem, uint16_t psp) {
  uint8_t count = mem.rb(pc::FarPtr(psp, pc::psp::kCommandTail));
  // The tail's 128 bytes are the count and at most 127 characters, so a larger count would run
  // past the PSP.
  if (count > 127) count = 127;
  std::string tail;
  for (uint16_t i = 0; i < count; ++i) {
    char c = char(mem.rb(pc::FarPtr(psp, uint16_t(pc::psp::kCommandText + i))));
    if (c == '\r') break;
    tail.push_back(c);
  }
  return tail;
}

int usage(Installer& p) {
  for (const char* line : text::kUsage) Print(p, line);
  return 1;
}

int fail(Installer& p, std::string_view message) {
  Print(p, message);
  return 1;
}

void fillConfig(Installer& p) {
  const SegmentView code(p.m, p.code);
  const Options& o = p.options;
  code.set(cfg::kMpuPort, o.mpuPort);
  code.set(cfg::kDispatchPort2, uint16_t(o.mpuPort + 1));
  code.set(cfg::kSbPort, o.sbPort);
  code.set(cfg::kSbIrq, o.irq);
  code.set(cfg::kSerialPort, o.serialPort);
  code.set(cfg::kSysexDelays, o.sysexDelays);
  code.set(cfg::kRa50, o.ra50);
  code.set(cfg::kOutputMode, o.outputMode);
}

// The hardware checks of the output device and the Sound Blaster, with their messages.
int checkHardware(Installer& p) {
  const Options& o = p.options;
  if (o.outputMode == out::OutputMpu) {
    if (!DetectMpu(p.m, o.mpuPort)) return fail(p, text::kMpuNotDetected + PortText(o.mpuPort) + text::kNewLine);
    Print(p, text::kMpuDetected + PortText(o.mpuPort) + text::kNewLine);
  }
  if (o.outputMode == out::OutputSerial) {
    if (o.serialPort == 0) return fail(p, text::kSerialNotDetected);
    Print(p, text::kSerialDetected + PortText(o.serialPort) + text::kNewLine);
    if (o.sbPort == 0) Print(p, text::kInterruptsDisabled);
  }
  if (o.sbPort != 0) {
    DspVersion v;
    const std::string where = PortText(o.sbPort) + text::kIrq + IrqText(o.irq) + text::kNewLine;
    if (!DetectSoundBlaster(p.m, p.code, o.sbPort, o.irq, v)) return fail(p, text::kSbNotDetected + where);
    p.sbVectorHooked = true;
    Print(p, text::kSbDetected + DspVersionText(v.major, v.minor) + text::kDetectedAtPort + where);
    if (o.outputMode == out::OutputSbMidi) {
      Print(p, text::kSbMidiEnabled);
      Print(p, text::kInterruptsDisabled);
    }
  } else if (o.outputMode == out::OutputSbMidi) {
    return fail(p, text::kSbMidiWithoutSb);
  }
  return 0;
}

void freeEnvironment(Installer& p) {
  const pc::FarPtr field(p.psp, pc::psp::kEnvironment);
  const uint16_t env = p.m.mem().rw(field);
  if (env == 0) return;
  pc::Regs r;
  r.ah = 0x49;
  r.es = env;
  pc::dosCall(p.m, r);
  // The PSP must not go on naming a block that has been released.
  p.m.mem().ww(field, 0);
}

[[noreturn]] void goResident(Installer& p) {
  const SegmentView code(p.m, p.code);
  const Options& o = p.options;
  // AlreadyResident looks for the signature plus one, so a copy is found only once it has got this
  // far, and a run does not take its own image for a resident one.
  code.set(cfg::kSignature, code.get(cfg::kSignature) + 1);
  InstallHooks(p.m, p.code);
  std::string active = text::kActive + PortText(o.mpuPort);
  if (o.sbPort != 0 && o.outputMode != out::OutputSbMidi) active += text::kIrq + IrqText(o.irq);
  Print(p, active + text::kNewLine);
  freeEnvironment(p);
  code.set(cfg::kEmulationActive, 1);
  pc::Regs r;
  r.ax = 0x3100;
  // Rounded up to whole paragraphs of 16 bytes: an image of 1234h bytes would keep 134h of them.
  r.dx = uint16_t((0x100 + uint32_t(kResidentEnd) + 15) / 16);  // the PSP and the resident image
  pc::dosCall(p.m, r);
  throw pc::MachineFault("PELLAR: DOS returned from terminate and stay resident");
}

}  // namespace

void Print(Installer& p, std::string_view text) {
  pc::Memory& mem = p.m.mem();
  // 255 characters and the closing '$' fill the 256-byte buffer; longer text is cut.
  constexpr size_t kRoom = 0xFF;
  text = text.substr(0, kRoom);
  for (size_t i = 0; i < text.size(); ++i) mem.wb(pc::FarPtr(p.code, uint16_t(kTextBuffer + i)), uint8_t(text[i]));
  // Function 09h stops at the first '$', so a text cannot contain one.
  mem.wb(pc::FarPtr(p.code, uint16_t(kTextBuffer + text.size())), '$');
  pc::Regs r;
  r.ah = 0x09;
  r.ds = p.code;
  r.dx = kTextBuffer;
  pc::dosCall(p.m, r);
}

std::string PortText(uint16_t port) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(port >> 8) & 15], digits[(port >> 4) & 15], digits[port & 15]};
}

std::string IrqText(uint8_t irq) {
  if (irq >= 10) return {char('0' + irq / 10 % 10), char('0' + irq % 10)};
  return {char('0' + irq), ' '};
}

std::string DspVersionText(uint8_t major, uint8_t minor) {
  return {"0123456789ABCDEF"[major & 15], '.', char('0' + minor / 10 % 10), char('0' + minor % 10), ')'};
}

int InstallerMain(Installer& p) {
  for (const char* line : text::kBanner) Print(p, line);
  const std::string tail = readCommandTail(p.m.mem(), p.psp);
  if (tail.empty()) return usage(p);
  Options& o = p.options;
  // A COM option programs the serial port during the scan itself, before any other setting has
  // been checked.
  o = ScanOptions(tail, [&](int n) { return InitSerial(p.m, n); });
  // Port text with a character that is no digit has become 0 and ends in the usage text here.
  if (o.mpuPort < kMpuLowest || o.mpuPort > kMpuHighest) return usage(p);
  // A port outside the range is not an error: sbPort 0 means no Sound Blaster from here on.
  if (o.sbPort < kSbLowest || o.sbPort > kSbHighest) o.sbPort = 0;
  // Without a usable interrupt the Sound Blaster is dropped as a whole.
  if (o.irq < kIrqLowest || o.irq > kIrqHighest) {
    o.irq = 0;
    o.sbPort = 0;
  }
  fillConfig(p);
  // Both refusals come before checkHardware, which may take over the Sound Blaster's vector.
  if (!DetectMemoryManager(p)) return fail(p, text::kNoMemoryManager);
  if (AlreadyResident(p.m)) return fail(p, text::kAlreadyLoaded);
  if (int code = checkHardware(p)) return code;
  if (o.sysexDelays) Print(p, text::kSysexDelaysEnabled);
  if (o.ra50) Print(p, text::kAllNotesOffEnabled);
  return 0;
}

int RunPellar(Installer& p) {
  PlaceResidentImage(p.m, p.code, p.psp);
  if (int code = InstallerMain(p)) return code;
  const SegmentView code(p.m, p.code);
  const Options& o = p.options;
  // Nothing is resident yet, so a failure here undoes the hardware setup: the MPU-401 is reset and
  // the vector saved by the interrupt test goes back.
  if (!InstallTraps(p.m, p.code)) {
    ResetMpu(p.m, o.mpuPort);
    if (p.sbVectorHooked) {
      const uint8_t irq = o.irq;
      pc::dosSetVector(p.m, uint8_t(irq < 8 ? irq + 0x08 : irq + 0x68), code.get(cfg::kSavedSbVector));
    }
    return fail(p, text::kTrapFailed);
  }
  // Only QEMM supplied an entry point; otherwise a default pointer is passed.
  const pc::FarPtr untrapped = code.get(cfg::kQemmInUse) ? code.get(cfg::kQemmApi) : pc::FarPtr();
  mpu::InitEmulator(SegmentView(p.m, dataSegmentOf(p.code)), untrapped, o.sbPort, o.irq, o.mpuPort, o.serialPort,
                    o.outputMode, o.sysexDelays, o.ra50);
  goResident(p);
}

}  // namespace pellar

#include "platform/bios/bios.h"

#include <stdexcept>
#include <string>

#include "platform/bios/data_area.h"
#include "platform/bios/handlers.h"

namespace pc {

using namespace biosimpl;

namespace {

// Entry stubs in segment F000h.
constexpr uint16_t kIret = 0xE000;
constexpr uint16_t kIrqMaster = 0xE010;  // unclaimed IRQ 2-7: EOI to the master
constexpr uint16_t kIrqSlave = 0xE020;   // unclaimed IRQ 9-15: EOI to both controllers
constexpr uint16_t kInt05 = 0xE030;
constexpr uint16_t kInt08 = 0xE040;
constexpr uint16_t kInt09 = 0xE050;
constexpr uint16_t kInt10 = 0xE060;
constexpr uint16_t kInt11 = 0xE070;
constexpr uint16_t kInt12 = 0xE080;
constexpr uint16_t kInt15 = 0xE090;
constexpr uint16_t kInt16 = 0xE0A0;
constexpr uint16_t kInt1A = 0xE0B0;
constexpr uint16_t kInt70 = 0xE0C0;
constexpr uint16_t kInt71 = 0xE0D0;

constexpr uint8_t kPcAtModel = 0xFC;

void systemService(Regs& r) {  // INT 15h
  switch (r.ah) {
    case 0x4F:  // keyboard intercept: keep the key
      r.setCf(true);
      break;
    case 0x85:  // SysReq key
      r.setCf(false);
      break;
    default:
      r.ah = 0x86;  // function not supported
      r.setCf(true);
  }
}

}  // namespace

bool validScreenSize(int columns, int rows, bool /*mono*/) {
  bool rowsOk = rows == 25 || rows == 43 || rows == 50;
  if (columns == 40) return rows == 25;
  return (columns == 80 || columns == 132) && rowsOk;
}

Bios::Bios(Machine& m, BiosConfig config) : m_(m), config_(config), keyboard_(m), port61_(m), cmos_(m) {
  if (!validScreenSize(config.columns, config.rows, config.mono))
    throw std::invalid_argument("unsupported screen size " + std::to_string(config.columns) + "x" +
                                std::to_string(config.rows));
  Memory& mem = m_.mem();
  using namespace bda;
  mem.fill(lin(0), 0x100, 0);
  uint16_t serialPorts = 0;
  for (size_t i = 0; i < config_.comPorts.size(); ++i) {
    mem.ww(lin(uint16_t(kComPorts + 2 * i)), config_.comPorts[i]);
    serialPorts += config_.comPorts[i] != 0;
  }
  mem.ww(lin(kEquipment), uint16_t(serialPorts << 9));  // the video bits come with the mode
  mem.ww(lin(kMemoryKiB), 640);
  initKeyboardBuffer(mem);
  mem.wb(lin(kKbdType), kEnhancedKeyboard);
  mem.wb(lin(kRtcWait), 0);
  uint8_t mode = config.mono ? 7 : config.columns == 40 ? 1 : 3;
  setVideoMode(mem, config_, mode);
  mem.wb(FarPtr(kRomSeg, 0xFFFE), kPcAtModel);
  mem.write(FarPtr(kRomSeg, 0xFFF5).linear(),
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("01/01/26"), 8));
  installVectors();
}

Bios::~Bios() { m_.hostCalls().removeOwner(kStubOwner); }

void Bios::installVectors() {
  Machine& m = m_;
  auto place = [&](uint16_t off, HostFn fn) { return m.placeEntry(FarPtr(kRomSeg, off), std::move(fn), kStubOwner); };

  FarPtr iret = place(kIret, [](Regs&) {});
  for (int v = 0; v < 256; ++v) m.setVector(uint8_t(v), iret);
  FarPtr master = place(kIrqMaster, [&m](Regs&) { m.out(0x20, 0x20); });
  FarPtr slave = place(kIrqSlave, [&m](Regs&) {
    m.out(0xA0, 0x20);
    m.out(0x20, 0x20);
  });
  for (uint8_t v = 0x0A; v <= 0x0F; ++v) m.setVector(v, master);
  for (uint8_t v = 0x71; v <= 0x77; ++v) m.setVector(v, slave);

  m.setVector(0x05, place(kInt05, [](Regs&) {}));  // print screen: there is no printer
  m.setVector(0x08, place(kInt08, [&m](Regs& r) { timerInterrupt(m, r); }));
  m.setVector(0x09, place(kInt09, [this](Regs& r) { keyboardInterrupt(m_, keyboard_, r); }));
  m.setVector(0x10, place(kInt10, [this](Regs& r) { videoService(m_, config_, r); }));
  m.setVector(0x11, place(kInt11, [&m](Regs& r) { r.ax = m.mem().rw(bda::lin(bda::kEquipment)); }));
  m.setVector(0x12, place(kInt12, [&m](Regs& r) { r.ax = m.mem().rw(bda::lin(bda::kMemoryKiB)); }));
  m.setVector(0x15, place(kInt15, [](Regs& r) { systemService(r); }));
  m.setVector(0x16, place(kInt16, [&m](Regs& r) { keyboardService(m, r); }));
  m.setVector(0x1A, place(kInt1A, [this](Regs& r) { timeService(m_, cmos_, r); }));
  m.setVector(0x70, place(kInt70, [&m](Regs& r) { clockInterrupt(m, r); }));
  // The bus line that was IRQ 2 on the PC is IRQ 9 on the AT: its handler ends the interrupt
  // at the slave and runs what programs hook for IRQ 2.
  m.setVector(0x71, place(kInt71, [&m](Regs& r) {
                m.out(0xA0, 0x20);
                m.callInterrupt(m.vector(0x0A), r);
              }));
  // 1Bh (Ctrl-Break) and 1Ch (user timer tick) stay on the IRET: nothing to do by default.
}

}  // namespace pc

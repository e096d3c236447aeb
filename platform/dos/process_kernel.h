// The process part of the kernel: the state Dos::Impl holds, shared by the files that
// implement it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/dos/call_trace.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/files.h"
#include "platform/dos/layout.h"

namespace pc {

inline constexpr uint8_t kExitNormal = 0;
inline constexpr uint8_t kExitCtrlC = 1;
inline constexpr uint8_t kExitResident = 3;

class ProcessKernel {
 public:
  ProcessKernel(Dos& dos, Machine& m, const DosConfig& config)
      : dos(dos), m(m), config(config), inDosFlag(m.mem().writeSpan(sda(sda::kInDos), 1).data()) {}

  Dos& dos;
  Machine& m;
  const DosConfig& config;
  std::array<Dos::Function, 256> functions{};
  std::vector<Dos::Function> replaced;  // functions replaced while code ran, kept until the run ends
  uint16_t rootPsp = 0;
  uint64_t callSerial = 0;           // INT 21h calls so far
  bool verify = false;               // 2Eh/54h: kept and reported; every write is checked anyway
  uint8_t strategy = 0;              // 58h: kept and reported; blocks are taken first fit
  FarPtr defaultTerminate;           // the kernel's INT 22h stub
  std::unique_ptr<CallTrace> trace;  // when the configuration asks for one
  // The InDOS byte of the swappable data area, touched twice a call: its place in memory,
  // which never moves.
  uint8_t* inDosFlag;

  // A program that runs now, innermost last.
  struct Frame {
    uint16_t psp = 0;
    uint16_t parent = 0;
    Program* program = nullptr;
  };
  std::vector<Frame> running;
  // Programs that went resident, by PSP.
  std::map<uint16_t, std::unique_ptr<Program>> residents;
  // Programs terminated while their code may still be on the host stack; dropped when the
  // outermost run ends.
  std::vector<std::unique_ptr<Program>> retired;

  // --- the swappable data area --------------------------------------------------------
  uint32_t sda(uint16_t off) const { return (uint32_t(doslayout::kSdaSeg) << 4) + off; }
  uint8_t inDos() const { return *inDosFlag; }
  void setInDos(uint8_t v) { *inDosFlag = v; }
  void setReturnCode(uint8_t code, uint8_t type) { m.mem().ww(sda(sda::kReturnCode), uint16_t(code | (type << 8))); }

  // The INT 21h entry: dispatch, or dispatchTraced when there is a trace.
  void dispatch(Regs& r);
  void dispatchTraced(Regs& r);
  void run(Regs& r);  // the function of AH
  void leave();       // the end of a call, however it ends
  void registerProcessFunctions();
  void registerSystemFunctions();  // system_functions.cpp
  void installVectorStubs();
  void createRootProcess();

  // INT 21h AH=4Ch and its relatives: ends the program whose PSP is current.
  void terminate(Regs& r, uint8_t code, uint8_t type, uint16_t keepParagraphs);
  // Frees what a terminated (not resident) program holds.
  void releaseProcess(uint16_t psp);
};

// 2Ah-2Dh: the date and the time.
void registerClockFunctions(ProcessKernel& k);

// AH=4Bh: DS:DX the path, ES:BX the parameter block. AL=00h loads and runs, 01h loads a real
// program and leaves it to its parent (SS:SP and CS:IP in the block), 03h loads an overlay.
void execFunction(ProcessKernel& k, Regs& r);

// How a program that ran ended: its exit code and the kind of end (kExitNormal...).
struct ProgramExit {
  uint8_t code = 0;
  uint8_t type = kExitNormal;
};

// Loads and runs a program as a child of the current PSP; the DOS error code when it cannot
// be loaded.
//   path      the DOS path as given
//   tail      the command tail text
//   envSeg    0: a copy of the parent's environment
//   fcb1/2    far pointers to FCBs to copy, null for empty ones
//   forced    run this built-in program under `path` without looking for a file
Result<ProgramExit, uint16_t> execute(ProcessKernel& k, std::string_view path, std::string_view tail, uint16_t envSeg,
                                      FarPtr fcb1, FarPtr fcb2, const ProgramInfo* forced);

}  // namespace pc

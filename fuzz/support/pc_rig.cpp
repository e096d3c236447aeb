/*
 * Builds one simulated PC on a temporary drive C: and brackets each input with a Round. The
 * Round's constructor resets the drive, the console and the current directory, then notes DOS's
 * memory blocks and the count of open host files; its destructor takes both again and stops the
 * run on a difference. Programs run in between, so a Round must be alive around them for their
 * leaks to be noticed.
 */
#include "fuzz/support/pc_rig.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>

#include "fuzz/support/fuzz_check.h"
#include "platform/dos/memory_blocks.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// The process's open descriptors that are no directories: DOS keeps the directories of the
// paths it walked open between calls, but a file of a program that has ended is closed.
size_t openFiles() {
  // The descriptor that this iteration itself holds on /proc/self/fd is a directory, so it does
  // not disturb the count.
  size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ++n;
  }
  return n;
}

std::unique_ptr<ordane::test::SteppedPc> makePc(const fs::path& c, const pc::ProgramRegistry& registry,
                                                std::vector<std::string> environment, std::string& console) {
  pc::DosConfig config;
  config.drives['C'] = c;
  config.environment = std::move(environment);
  config.programs = &registry;
  config.consoleOut = [&console](std::string_view s) { console += s; };
  return std::make_unique<ordane::test::SteppedPc>(std::move(config));
}

}  // namespace

// Members are initialised in the order of their declaration, which matters here: the PC keeps the
// address of registry_ and a reference to console, and m and dos refer into the PC. All of them
// must stay put and outlive it.
Pc::Pc(std::vector<pc::ProgramInfo> programs, std::vector<std::string> environment)
    : registry_([&] {
        pc::ProgramRegistry r;
        for (auto& p : programs) r.add(std::move(p));
        return r;
      }()),
      pc_(makePc(driveC_.path(), registry_, std::move(environment), console)),
      m(pc_->m),
      dos(pc_->dos) {}

// A load that fails with DOS error 2 returns -2.
int Pc::run(std::string_view dosPath, std::string_view tail, const pc::ProgramInfo* program) {
  pc::Result<int, uint16_t> code = dos.run(dosPath, tail, program);
  return code ? *code : -int(code.error());
}

std::map<std::string, std::string> Pc::files() const {
  std::map<std::string, std::string> tree;
  for (auto& e : fs::recursive_directory_iterator(driveC_.path())) {
    std::string rel = e.path().lexically_relative(driveC_.path()).generic_string();
    tree[e.is_directory() ? rel + "/" : rel] = e.is_directory() ? "" : driveC_.read(rel);
  }
  return tree;
}

// INT 21h function 52h returns ES:BX, and the word just below it is the segment of the first
// memory block.
std::vector<uint16_t> Pc::memoryBlocks() {
  pc::Regs r;
  r.ah = 0x52;
  m.intr(0x21, r);
  uint16_t seg = m.mem().rw(pc::FarPtr(r.es, uint16_t(r.bx - 2)));
  // Segment, owner and size of each block; free neighbours, which DOS merges only when it next
  // allocates, count as one.
  std::vector<uint16_t> blocks;
  // The bound ends the walk when a damaged chain loops.
  for (int n = 0; n < 4096; ++n) {
    pc::mcb::Header h = pc::mcb::read(m.mem(), seg);
    check(h.kind == 'M' || h.kind == 'Z', "the memory control blocks are a chain");
    // The last block's owner is the second value from the end. Free blocks of 10 and 5 paragraphs
    // become one of 16, as the second one's header joins the free space.
    if (h.owner == pc::mcb::kOwnerFree && blocks.size() >= 3 && blocks[blocks.size() - 2] == pc::mcb::kOwnerFree)
      blocks.back() = uint16_t(blocks.back() + 1 + h.size);
    else
      blocks.insert(blocks.end(), {seg, h.owner, h.size});
    if (h.kind == 'Z') return blocks;
    seg = uint16_t(seg + h.size + 1);
  }
  fail("the memory control block chain ends");
}

Pc::Round::Round(Pc& pc) : pc_(pc) {
  for (const auto& e : fs::directory_iterator(pc.driveC_.path())) fs::remove_all(e.path());
  pc.console.clear();
  pc.dos.setCurrentDrive(2);
  pc::Regs r;
  r.ah = 0x3B;  // C:\ current again, whatever the last input left
  // The root PSP's command tail area serves as scratch space for the path that DOS reads at DS:DX.
  pc.m.mem().writez(pc::FarPtr(pc.dos.rootPsp(), 0x81), "C:\\");
  r.ds = pc.dos.rootPsp();
  r.dx = 0x81;
  pc.m.intr(0x21, r);
  // Noted last, so that whatever the reset itself changes is part of the starting state.
  blocks_ = pc.memoryBlocks();
  descriptors_ = openFiles();
}

Pc::Round::~Round() {
  // When an exception such as pc::RunEnded unwinds the Round, the program was cut short and had no
  // chance to give anything back.
  if (std::uncaught_exceptions()) return;
  check(pc_.memoryBlocks() == blocks_, "the programs gave back all their memory");
  check(openFiles() == descriptors_, "no host file was left open");
}

}  // namespace fuzz

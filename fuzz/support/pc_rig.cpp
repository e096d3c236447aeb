#include "fuzz/support/pc_rig.h"

#include <unistd.h>

#include <exception>
#include <fstream>

#include "fuzz/support/fuzz_check.h"
#include "platform/dos/memory_blocks.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

class ProcessDir {
 public:
  ProcessDir() : path_(fs::temp_directory_path() / ("ordane-fuzz-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ProcessDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& driveC() {
  static ProcessDir dir;
  return dir.path();
}

size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class BodyProgram : public pc::Program {
 public:
  explicit BodyProgram(const std::function<int(pc::Machine&, pc::Program&, pc::Regs&)>& body) : body_(body) {}
  int main(pc::Machine& m, pc::Regs& entry) override { return body_(m, *this, entry); }

 private:
  std::function<int(pc::Machine&, pc::Program&, pc::Regs&)> body_;
};

}  // namespace

void putFile(std::string_view relative, std::string_view content) {
  fs::path p = driveC() / fs::path(std::string(relative));
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
}

Pc::Pc(std::vector<pc::ProgramInfo> programs, std::vector<std::string> environment) {
  for (auto& p : programs) registry.add(std::move(p));
  pc::DosConfig config;
  config.drives['C'] = driveC();
  config.environment = std::move(environment);
  config.programs = &registry;
  config.consoleOut = [this](std::string_view s) { console += s; };
  dos = std::make_unique<pc::Dos>(m, std::move(config));
}

int Pc::run(std::string_view dosPath, std::string_view tail, const pc::ProgramInfo* program) {
  return dos->run(dosPath, tail, program);
}

std::vector<uint16_t> Pc::memoryBlocks() {
  pc::Regs r;
  r.ah = 0x52;
  m.intr(0x21, r);
  uint16_t seg = m.mem().rw(pc::FarPtr(r.es, uint16_t(r.bx - 2)));
  // Segment, owner and size of each block; free neighbours, which DOS merges only when it next
  // allocates, count as one.
  std::vector<uint16_t> blocks;
  for (int n = 0; n < 4096; ++n) {
    pc::mcb::Header h = pc::mcb::read(m.mem(), seg);
    check(h.kind == 'M' || h.kind == 'Z', "the memory control blocks are a chain");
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
  for (const auto& e : fs::directory_iterator(driveC())) fs::remove_all(e.path());
  pc.console.clear();
  pc.dos->setCurrentDrive(2);
  pc::Regs r;
  r.ah = 0x3B;  // C:\ current again, whatever the last input left
  pc.m.mem().writez(pc::FarPtr(pc.dos->rootPsp(), 0x81), "C:\\");
  r.ds = pc.dos->rootPsp();
  r.dx = 0x81;
  pc.m.intr(0x21, r);
  blocks_ = pc.memoryBlocks();
  descriptors_ = openDescriptors();
}

Pc::Round::~Round() {
  if (std::uncaught_exceptions()) return;
  check(pc_.memoryBlocks() == blocks_, "the programs gave back all their memory");
  check(openDescriptors() == descriptors_, "no host file was left open");
}

pc::ProgramInfo bodyProgram(std::string fileName, uint16_t paragraphs,
                            std::function<int(pc::Machine&, pc::Program&, pc::Regs&)> body) {
  pc::ProgramInfo info;
  info.fileName = std::move(fileName);
  info.paragraphs = paragraphs;
  info.create = [body = std::move(body)]() -> std::unique_ptr<pc::Program> {
    return std::make_unique<BodyProgram>(body);
  };
  return info;
}

}  // namespace fuzz

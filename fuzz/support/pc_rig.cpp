#include "fuzz/support/pc_rig.h"

#include <unistd.h>

#include <fstream>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

class ProcessDir {
 public:
  ProcessDir() : path_(fs::temp_directory_path() / ("ordane-fuzz-" + std::to_string(::getpid()))) {}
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

class BodyProgram : public pc::Program {
 public:
  explicit BodyProgram(const std::function<int(pc::Machine&, pc::Program&, pc::Regs&)>& body) : body_(body) {}
  int main(pc::Machine& m, pc::Regs& entry) override { return body_(m, *this, entry); }

 private:
  std::function<int(pc::Machine&, pc::Program&, pc::Regs&)> body_;
};

}  // namespace

const fs::path& freshDriveC() {
  const fs::path& c = driveC();
  std::error_code ec;
  fs::remove_all(c, ec);
  fs::create_directories(c);
  return c;
}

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

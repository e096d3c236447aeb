// Measures what KAVELO costs a terminal: the bytes the host's renderer writes for the first
// frame of the main window at 80 x 25, and for the frame after one Down key in the package
// panel. KAVELO runs on a copy of the demo machine; each time it waits for a key the screen is
// drawn through the renderer, as an interactive run draws it. Beside each figure: how much of
// it are the new characters themselves, which no renderer can leave out, and how many blank
// cells change (they cost a byte each, or an erase for a run of them). The byte counts do not
// depend on the host, so one run gives them; the last two lines are "first frame: N bytes" and
// "one key: N bytes".
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/ui/program.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/host/cp437.h"
#include "platform/host/keynotation.h"
#include "platform/host/renderer.h"
#include "platform/programs/volkit.h"
#include "platform/shell/command.h"

namespace fs = std::filesystem;

namespace {

// Types the keys one at a time; before each one (when the program waits for it) the screen
// is drawn, and the bytes of that frame are kept.
class DrawingKeys : public pc::KeySource {
 public:
  DrawingKeys(pc::Machine& m, std::vector<pc::KeyStroke> keys)
      : m_(m), keys_(std::move(keys)), renderer_([this](std::string_view bytes) { written_ += bytes.size(); }) {}

  std::optional<pc::KeyStroke> next() override {
    if (pos_ >= keys_.size()) return std::nullopt;
    written_ = 0;
    pc::TextScreen screen = pc::readTextScreen(m_.mem());
    renderer_.draw(screen, {80, 25});
    frames.push_back(written_);
    // The UTF-8 bytes of the characters that are new on the screen, blanks aside: what any
    // renderer must send for this frame.
    size_t glyphs = 0, blanks = 0;
    for (size_t i = 0; i < screen.cells.size(); ++i) {
      const uint16_t cell = screen.cells[i];
      const bool changed = previous_.cells.empty() || previous_.cells[i] != cell;
      if ((cell & 0xFF) != ' ' && changed) glyphs += pc::cp437GlyphUtf8(uint8_t(cell)).size();
      // A blank that must be sent too: it replaces a character or has another background.
      if ((cell & 0xFF) == ' ' && !previous_.cells.empty() &&
          ((previous_.cells[i] & 0xFF) != ' ' || ((previous_.cells[i] ^ cell) & 0x7000)))
        ++blanks;
    }
    newGlyphs.push_back(glyphs);
    newBlanks.push_back(blanks);
    previous_ = std::move(screen);
    return keys_[pos_++];
  }
  bool exhausted() const override { return pos_ >= keys_.size(); }

  std::vector<size_t> frames;     // bytes of the frame drawn before each key
  std::vector<size_t> newGlyphs;  // of them, the bytes of the frame's new characters
  std::vector<size_t> newBlanks;  // and the blank cells that show differently now

 private:
  pc::Machine& m_;
  std::vector<pc::KeyStroke> keys_;
  size_t pos_ = 0;
  pc::Renderer renderer_;
  size_t written_ = 0;
  pc::TextScreen previous_;
};

}  // namespace

int main() {
  const fs::path demo = fs::path(ORDANE_SOURCE_DIR) / "examples" / "demo-machine";
  const fs::path work = fs::temp_directory_path() / ("bench_terminal_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(demo / "C", work / "C", fs::copy_options::recursive);
  fs::copy(demo / "D", work / "D", fs::copy_options::recursive);

  // The frames before each key: the main window as it opens; BASE current (its five packages);
  // the package panel focused; one Down there, from COMMAND to KAVELO.
  pc::KeyParse keys = pc::parseKeyNotation("{Down}{Tab}{Down}{Esc}");
  pc::Machine m;
  pc::Bios bios(m, pc::BiosConfig{80, 25, false});
  DrawingKeys source(m, keys.keys);
  bios.keyboard().setSource(&source);
  pc::ProgramRegistry registry;
  registry.add(pc::commandInterpreterProgram());
  registry.add(pc::volkitProgram());
  registry.add(kavelo::programInfo());
  pc::DosConfig config;
  config.drives['C'] = work / "C";
  config.drives['D'] = work / "D";
  config.startDirectory = "D:\\";
  config.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP"};
  config.programs = &registry;
  config.consoleOut = [](std::string_view) {};
  int code;
  {
    pc::Dos dos(m, config);
    code = dos.run("Z:\\KAVELO.EXE", "", registry.find("KAVELO.EXE")).value();
  }
  fs::remove_all(work);
  if (code != 1 || source.frames.size() != 4) {
    std::fprintf(stderr, "bench_terminal: KAVELO ended with %d after %zu frames\n", code, source.frames.size());
    return 1;
  }
  std::printf("new characters in the first frame: %zu bytes\n", source.newGlyphs[0]);
  std::printf("new characters after one key: %zu bytes\n", source.newGlyphs[3]);
  std::printf("blanks that change after one key: %zu cells\n", source.newBlanks[3]);
  std::printf("first frame: %zu bytes\n", source.frames[0]);
  std::printf("one key: %zu bytes\n", source.frames[3]);
  return 0;
}

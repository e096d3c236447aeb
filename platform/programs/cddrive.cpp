/*
 * Installs the redirector in two stages. The checks come first: command line, DOS version, a
 * redirector already present, the named drivers, the drive letters and the swappable data area; a
 * failure there returns an exit code with DOS's drive table still unchanged. Then a record is
 * filled for each unit in the program's own memory block, the unit's CDS entry is pointed at it,
 * INT 2Fh is hooked and the program goes resident. The records in that block are what the
 * Redirector works from afterwards, so they must be complete before the vector is set.
 */
#include "platform/programs/cddrive.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/programs/cddrive_layout.h"
#include "platform/programs/cddrive_resident.h"
#include "platform/programs/command_words.h"
#include "platform/programs/dosrt/dosrt.h"

namespace pc {

namespace {

using namespace cddrive;

constexpr int kExitUsage = 1;
constexpr int kExitNoDevice = 2;
constexpr int kExitNoLetter = 3;
constexpr int kExitCannotInstall = 4;

constexpr const char* kUsage =
    "Usage: CDDRIVE /D:name [/D:name...] [/L:letter]\r\n"
    "  /D:name    a CD-ROM device driver (such as TROV-ELL); each of its units becomes a drive\r\n"
    "  /L:letter  the first drive letter (default: the first free one from D:)\r\n";

struct Arguments {
  std::vector<std::string> devices;
  char firstLetter = 0;  // 0: the first free one from D:
};

// Gives nothing for an unknown word or when no device is named, and the caller then prints the
// usage. Words are upper-cased first, so switches and names may be typed in either case. /D: may
// be repeated and keeps its order, which becomes the order of the letters; of several /L: the last
// one counts.
std::optional<Arguments> parseArguments(const std::string& tail) {
  Arguments a;
  for (const std::string& w : commandWords(tail)) {
    std::string word = upperAscii(w);
    // The upper limit matters because findDevice() cuts or pads the name to kNameSize, so a longer
    // one could match a device with the same beginning.
    if (word.rfind("/D:", 0) == 0 && word.size() > 3 && word.size() <= 3 + dosdev::kNameSize) {
      a.devices.push_back(word.substr(3));
    } else if (word.rfind("/L:", 0) == 0 && word.size() == 4 && word[3] >= 'A' && word[3] <= 'Z') {
      a.firstLetter = word[3];
    } else {
      return std::nullopt;
    }
  }
  if (a.devices.empty()) return std::nullopt;
  return a;
}

class CddriveProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    psp_ = entry.ds;
    m_ = &m;
    dos_.emplace(m, psp_, cdread::kScratch);
    auto args = parseArguments(dos_->commandTail());
    if (!args) return say(kUsage, kExitUsage);
    // The low byte is the major version, so the minor one plays no part.
    if ((dos_->version() & 0xFF) < 4) return say("CDDRIVE: needs DOS 4.0 or later\r\n", kExitCannotInstall);
    Regs check;
    check.ax = uint16_t(cdrom::kFunction << 8 | cdrom::kDriveCount);
    // BX goes in as 0 and stays 0 when nobody answers the call; anything else is the drive count
    // of a redirector already there.
    check.bx = 0;
    m.intr(0x2F, check);
    if (check.bx != 0)
      return say("CDDRIVE: a CD-ROM redirector is already installed (drives from " +
                     std::string(1, char('A' + check.cx)) + ":)\r\n",
                 kExitCannotInstall);
    redirector_ = std::make_unique<Redirector>(m, psp_);
    return install(*args);
  }

 private:
  int say(const std::string& text, int code) {
    dos_->print(text);
    return code;
  }

  FarPtr listOfLists() { return dos_->listOfLists(); }

  // The character device of that name, walking the chain from NUL.
  std::optional<FarPtr> findDevice(const std::string& name) {
    Memory& mem = m_->mem();
    // Names in device headers have a fixed length and are filled up with blanks, so the wanted
    // name is brought to the same form.
    std::string padded = name;
    padded.resize(dosdev::kNameSize, ' ');
    FarPtr p = listOfLists() + lol::kNulDevice;
    // Offset FFFFh ends the chain; the hop limit ends the walk when a damaged chain runs in a
    // circle.
    for (int hops = 0; hops < 1024 && p.off != 0xFFFF; ++hops) {
      // Block devices are passed over, since their header has a unit count where a character
      // device has its name.
      if (mem.rw(p + dosdev::kHdrAttribute) & dosdev::kAttrCharacter) {
        std::string here;
        for (uint16_t i = 0; i < dosdev::kNameSize; ++i) here += char(mem.rb(p + uint16_t(dosdev::kHdrName + i)));
        if (upperAscii(here) == padded) return p;
      }
      p = mem.rfar(p + dosdev::kHdrNext);
    }
    return std::nullopt;
  }

  // The CDS is an array with one entry per letter from A:, so D: is entry 3. The letter is not
  // checked against the array's length here.
  FarPtr cdsOf(char letter) {
    return m_->mem().rfar(listOfLists() + lol::kCds) + uint16_t((letter - 'A') * cds::kEntrySize);
  }
  bool letterFree(char letter) {
    uint8_t last = m_->mem().rb(listOfLists() + lol::kLastDrive);
    // The range test must come first, as it keeps cdsOf() from reading past the array: with 5
    // entries, E: (4) passes and F: (5) does not. Flags of zero mark an entry that no drive uses.
    return letter - 'A' < last && m_->mem().rw(cdsOf(letter) + cds::kFlags) == 0;
  }

  int install(const Arguments& args) {
    Memory& mem = m_->mem();
    struct Unit {
      FarPtr device;
      std::string name;
      uint8_t unit;
    };
    std::vector<Unit> units;
    for (const std::string& name : args.devices) {
      auto device = findDevice(name);
      if (!device) return say("CDDRIVE: device " + name + " not found\r\n", kExitNoDevice);
      uint8_t count = mem.rb(*device + dosdev::kHdrUnits);
      for (uint8_t u = 0; u < count; ++u) units.push_back({*device, name, u});
    }
    if (units.empty()) return say("CDDRIVE: the devices have no units\r\n", kExitNoDevice);
    char letter = args.firstLetter;
    // With no free letter the search stops one past Z, which the range check below turns down.
    if (!letter) {
      letter = 'D';
      while (letter <= 'Z' && !letterFree(letter)) ++letter;
    }
    if (units.size() > kMaxDrives || letter + int(units.size()) - 1 > 'Z')
      return say("CDDRIVE: not enough drive letters\r\n", kExitNoLetter);
    // The units take consecutive letters, and a letter in use among them is an error, not a gap to
    // skip: two units from D: fail when E: is taken.
    for (size_t i = 0; i < units.size(); ++i) {
      char l = char(letter + i);
      if (!letterFree(l)) return say("CDDRIVE: drive " + std::string(1, l) + ": is in use\r\n", kExitNoLetter);
    }

    auto sda = dos_->swappableArea();
    if (!sda) return say("CDDRIVE: DOS has no swappable data area\r\n", kExitCannotInstall);
    // The resident part finds DOS's data through these two pointers: the swappable area holds the
    // names and the DTA of a call, and the NUL header is where deviceLinked() starts.
    mem.wfar(FarPtr(psp_, kSdaPointer), sda->at);
    mem.wfar(FarPtr(psp_, kNulDevice), listOfLists() + lol::kNulDevice);
    std::string report;
    for (size_t i = 0; i < units.size(); ++i) {
      char l = char(letter + i);
      FarPtr rec = driveRecord(psp_, int(i));
      // A unit without a volume keeps these zeros and the blank label below.
      mem.fill(rec.linear(), kDriveSize, 0);
      mem.wb(rec + kDriveLetter, uint8_t(l - 'A'));
      mem.wb(rec + kDriveUnit, units[i].unit);
      mem.wfar(rec + kDriveDevice, units[i].device);
      mem.fill((rec + kDriveLabel).linear(), 11, ' ');
      auto volume = redirector_->volumes().readVolume(units[i].device, units[i].unit);
      if (volume) {
        mem.wb(rec + kDriveFormat, volume->format == cdread::VolumeFormat::HighSierra ? kHighSierra : kIso9660);
        mem.ww(rec + kDriveBlockSize, uint16_t(volume->blockSize));
        mem.wd(rec + kDriveSectors, volume->sectors);
        mem.wd(rec + kDriveRoot, volume->root.start);
        mem.wd(rec + kDriveRootSize, volume->root.size);
        std::string label = upperAscii(volume->label);
        // The label is cut to 11 characters, and what is not a letter, digit or blank becomes an
        // underscore: "My-Disc.1" is stored as "MY_DISC_1".
        for (size_t k = 0; k < label.size() && k < 11; ++k) {
          char c = label[k];
          mem.wb(rec + uint16_t(kDriveLabel + k),
                 uint8_t(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_'));
        }
      } else {
        // The unit still gets its letter, but Redirector::serve answers "not ready" while the
        // record says kNoVolume.
        mem.wb(rec + kDriveFormat, kNoVolume);
      }
      // The unit's drive in the CDS, where DOS looks for it.
      FarPtr e = cdsOf(l);
      mem.fill((e + cds::kPath).linear(), cds::kPathSize, 0);
      mem.writez(e + cds::kPath, std::string(1, l) + ":\\");
      // Nonzero flags also make letterFree() report the letter as taken from here on.
      mem.ww(e + cds::kFlags, cds::kRemote | cds::kPhysical);
      // Offset 2 is the backslash in "D:\", where the part of the path below the drive begins.
      mem.ww(e + cds::kRootOffset, 2);
      mem.wfar(e + cds::kRedirector, rec);
      // The device header keeps the number of its first drive (1 = A:).
      if (units[i].unit == 0) mem.wb(units[i].device + dosdev::kHdrDriveLetter, uint8_t(l - 'A' + 1));
      report += "Drive " + std::string(1, l) + ": = " + units[i].name + " unit " + std::to_string(units[i].unit) +
                (volume ? "" : " (no ISO 9660 or High Sierra volume)") + "\r\n";
    }
    mem.wb(FarPtr(psp_, kDriveCount), uint8_t(units.size()));

    // Saved before setVector() replaces it, because Redirector::chain passes on to this address
    // the calls that are not for our drives.
    mem.wfar(FarPtr(psp_, kPreviousHandler), dos_->vector(0x2F));
    // The handler borrows this pointer; the Redirector belongs to the program object, which must
    // therefore live as long as the hook.
    Redirector* redirector = redirector_.get();
    FarPtr handler = m_->placeEntry(
        FarPtr(psp_, kHandlerEntry), [redirector](Regs& r) { redirector->handle(r); }, psp_);
    dos_->setVector(0x2F, handler);
    dos_->print(report);

    // The environment is not needed any more; the rest stays resident.
    if (uint16_t env = dos_->environmentSegment()) {
      dos_->free(env);
      // Cleared so that the PSP does not go on pointing at memory that has been given back.
      mem.ww(FarPtr(psp_, psp::kEnvironment), 0);
    }
    // 70h paragraphs of PSP and tables and 800h of sector buffer make 870h, or 34560 bytes.
    dos_->keepResident(0, kProgramParagraphs);
    return 0;  // not reached: the program stays resident
  }

  Machine* m_ = nullptr;
  uint16_t psp_ = 0;
  // Created in main(), as it needs the machine and the PSP segment, which are not known before.
  std::optional<dosrt::Runtime> dos_;
  std::unique_ptr<Redirector> redirector_;
};

}  // namespace

ProgramInfo cddriveProgram() {
  ProgramInfo info;
  info.fileName = "CDDRIVE.COM";
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<CddriveProgram>(); };
  return info;
}

}  // namespace pc

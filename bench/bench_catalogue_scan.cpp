// Measures KAVELO's start-up scan: generates a media of 1,000 packages in 40 groups (half of
// the groups with an INDEX.LST, the other half described by package information files) and an
// installed system with 300 of them, scans it with the real ScanMedia in a simulated PC, then
// reads the same files once with plain host file reading, and prints the two times and the
// heap figures. When genisoimage is there, the same media is also scanned from an ISO 9660
// image made of it, on drive D: through TROVELLE and the CD-ROM redirector CDDRIVE, and set
// against the scan of the host directory ("image/directory scan ratio: X"). The last line is
// "scan/read ratio: X".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cdimage/trovelle.h"
#include "editor/catalogue/scan.h"
#include "editor/kavelo.h"
#include "editor/services/services.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/standby.h"
#include "editor/ui/theme.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/programs/cddrive.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGroups = 40;
constexpr int kPerGroup = 25;
constexpr int kInstalled = 300;

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Package 0 is the kernel, by which the scan recognises the media; group 0 is BASE.
std::string PackageName(int i) {
  if (i == 0) return "KERNEL";
  char b[16];
  std::snprintf(b, sizeof b, "PKG%04d", i);
  return b;
}

std::string GroupName(int g) {
  if (g == 0) return "BASE";
  char b[16];
  std::snprintf(b, sizeof b, "GROUP%02d", g);
  return b;
}

std::string Metadata(const std::string& name, const std::string& version) {
  return "Begin3\r\nTitle:          The " + name + " package\r\nVersion:        " + version +
         "\r\nEntered-date:   2026-12-01\r\nDescription:    " + name +
         " does one useful thing and does it well, with a second line\r\n"
         "                of description that continues the paragraph.\r\n"
         "Keywords:       ordane, bench\r\nAuthor:         A. Author -at- example.org\r\n"
         "Maintained-by:  The Ordane project\r\nPlatforms:      DOS\r\nCopying-policy: GPL\r\n"
         "Total-size:     123456\r\nTotal-files:    12\r\nEnd\r\n";
}

struct Media {
  fs::path root;
  std::vector<fs::path> files;  // every file the scan reads
  std::vector<fs::path> dirs;   // every directory the scan lists
};

Media Generate(const fs::path& root) {
  Media m{root, {}, {}};
  const fs::path c = root / "C", d = root / "D";
  Write(c / "ORDANE" / "BIN" / "VOLKIT.EXE", "MZ");
  fs::create_directories(c / "TEMP");
  m.dirs = {d / "PACKAGES", c / "ORDANE" / "PACKAGES"};
  for (int g = 0; g < kGroups; ++g) {
    const fs::path gdir = d / "PACKAGES" / GroupName(g);
    fs::create_directories(gdir);
    m.dirs.push_back(gdir);
    std::string index = "QZ-REPOV1\t1\tgroup " + std::to_string(g) + "\r\n";
    for (int p = 0; p < kPerGroup; ++p) {
      const int i = g * kPerGroup + p;
      const std::string name = PackageName(i);
      Write(gdir / (name + ".ZIP"), "PK\x05\x06");
      if (g % 2 == 0) {
        index += name + "\t1." + std::to_string(p) + "\tThe " + name +
                 " package, described by its group's index in one line.\r\n";
      } else {
        Write(d / "PKGINFO" / (name + ".TXT"),
              Metadata(name, "1." + std::to_string(p)) + "BIN\\" + name + ".EXE\r\nDOC\\" + name + ".TXT\r\n");
        m.files.push_back(d / "PKGINFO" / (name + ".TXT"));
      }
      if (i % 10 < 3) {  // 300 of the 1,000 are installed
        Write(c / "ORDANE" / "PACKAGES" / (name + ".LST"), "BIN\\" + name + ".EXE\r\n");
        Write(c / "ORDANE" / "APPINFO" / (name + ".LSM"), Metadata(name, "1.0"));
        if (g % 2 == 1) m.files.push_back(c / "ORDANE" / "APPINFO" / (name + ".LSM"));
      }
    }
    if (g % 2 == 0) {
      Write(gdir / "INDEX.LST", index);
      m.files.push_back(gdir / "INDEX.LST");
    }
  }
  return m;
}

struct ScanResult {
  double seconds = 0;
  int groups = 0, packages = 0, installed = 0, described = 0;
  uint32_t budget = 0, memAvail = 0, maxAvail = 0;
  int exitCode = 0;
};

struct ScanProgram : pc::Program {
  explicit ScanProgram(ScanResult& r) : result(r) {}
  int main(pc::Machine& m, pc::Regs& entry) override {
    kavelo::Kavelo k(m, *this);
    kavelo::AttachServices(k.svc, entry.ds, pc::FarPtr(uint16_t(entry.ds + 0x20), 0));
    kavelo::InitScreen(k.tk);
    k.opt.RunMode = kavelo::RunMode::Manager;
    k.standby.Step = kavelo::ShowStandby;  // as the editor's start-up does
    kavelo::LoadTheme(k);
    kavelo::ScanMedia(k);
    for (auto* g = k.cat.GroupList; g; g = g->Next) {
      ++result.groups;
      for (auto* p = g->Children; p; p = p->Next) {
        ++result.packages;
        result.installed += p->State == kavelo::StateOn;
        result.described += p->Children != nullptr;
      }
    }
    result.budget = k.svc.heap.Budget();
    result.memAvail = k.svc.heap.MemAvail();
    result.maxAvail = k.svc.heap.MaxAvail();
    return 0;
  }
  ScanResult& result;
};

// The scan with D: on the media's host directory, or (`image` given) on the image through
// TROVELLE and CDDRIVE, which are loaded first and not timed.
ScanResult Scan(const Media& media, const fs::path& image = {}) {
  ScanResult r;
  pc::Machine m;
  pc::Bios bios(m);
  pc::ProgramRegistry registry;
  registry.add({"KAVELO.EXE", 0, [&r] { return std::make_unique<ScanProgram>(r); }});
  registry.add(trovelle::programInfo());
  registry.add(pc::cddriveProgram());
  pc::DosConfig cfg;
  cfg.drives['C'] = media.root / "C";
  if (image.empty())
    cfg.drives['D'] = media.root / "D";
  else
    cfg.drives['Y'] = image.parent_path();
  cfg.startDirectory = image.empty() ? "D:\\" : "C:\\";
  cfg.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "DOSDIR=C:\\ORDANE", "TEMP=C:\\TEMP"};
  cfg.programs = &registry;
  cfg.consoleOut = [](std::string_view) {};
  pc::Dos dos(m, cfg);
  if (!image.empty()) {
    if (dos.run("Z:\\TROVELLE.EXE", "/QQ /F:Y:\\" + image.filename().string()).value() != 0 ||
        dos.run("Z:\\CDDRIVE.COM", "/D:TROV-ELL /L:D").value() != 0) {
      r.exitCode = -1;
      return r;
    }
    dos.setCurrentDrive(3);
  }
  auto t0 = Clock::now();
  r.exitCode = dos.run("D:\\KAVELO.EXE", "", registry.find("KAVELO.EXE")).value();
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return r;
}

// The plain host program: lists the same directories and reads the same files once, line by
// line.
double HostRead(const Media& media, size_t& lines) {
  auto t0 = Clock::now();
  lines = 0;
  size_t entries = 0;
  for (const fs::path& d : media.dirs)
    for (const auto& e : fs::directory_iterator(d)) entries += e.path().filename().string().size() > 0;
  for (const fs::path& f : media.files) {
    std::ifstream in(f, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++lines;
  }
  lines += entries == 0;  // keep the listing from being optimised away
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The media's D: as an ISO 9660 image (in a directory of its own, beside the media); empty
// when genisoimage is not there or fails.
fs::path MakeImage(const Media& media) {
  fs::path dir = media.root / "image";
  fs::create_directories(dir);
  fs::path image = dir / "MEDIA.ISO";
  std::string cmd =
      "genisoimage -quiet -V BENCH -o '" + image.string() + "' '" + (media.root / "D").string() + "' >/dev/null 2>&1";
  if (std::system("command -v genisoimage >/dev/null 2>&1") != 0 || std::system(cmd.c_str()) != 0) return {};
  return image;
}

}  // namespace

int main() {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("kavelo-bench-" + std::to_string(rd()));
  const Media media = Generate(root);
  constexpr int kRuns = 5;
  std::vector<double> scans, reads, imageScans;
  ScanResult last, fromImage;
  size_t lines = 0;
  const fs::path image = MakeImage(media);
  for (int i = 0; i < kRuns; ++i) {
    last = Scan(media);
    scans.push_back(last.seconds);
    reads.push_back(HostRead(media, lines));
    if (!image.empty()) {
      fromImage = Scan(media, image);
      imageScans.push_back(fromImage.seconds);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);

  const double scan = Median(scans), read = Median(reads);
  std::printf("media: %d groups, %d packages (%d installed); %zu files read, %zu lines\n", kGroups, kGroups * kPerGroup,
              kInstalled, media.files.size(), lines);
  std::printf("catalogue: %d groups, %d packages, %d installed, %d with descriptions kept; exit code %d\n", last.groups,
              last.packages, last.installed, last.described, last.exitCode);
  std::printf("heap: budget %u bytes, %u free after the scan (largest block %u), %u in use\n", last.budget,
              last.memAvail, last.maxAvail, last.budget - last.memAvail);
  std::printf("scan (median of %d): %.2f ms\n", kRuns, scan * 1e3);
  std::printf("plain host read (median of %d): %.2f ms\n", kRuns, read * 1e3);
  if (imageScans.empty()) {
    std::printf("scan from an image: skipped, genisoimage is not installed\n");
  } else {
    std::vector<double> sorted = imageScans;
    std::sort(sorted.begin(), sorted.end());
    std::printf("scan from an image through TROVELLE and CDDRIVE: %d groups, %d packages, exit code %d\n",
                fromImage.groups, fromImage.packages, fromImage.exitCode);
    std::printf("scan from the image (min/median/max of %d): %.2f / %.2f / %.2f ms\n", kRuns, sorted.front() * 1e3,
                Median(imageScans) * 1e3, sorted.back() * 1e3);
    std::printf("image/directory scan ratio: %.2f\n", scan > 0 ? Median(imageScans) / scan : 0.0);
  }
  std::printf("scan/read ratio: %.2f\n", read > 0 ? scan / read : 0.0);
  bool imageOk = imageScans.empty() || (fromImage.exitCode == 0 && fromImage.packages == last.packages);
  return last.exitCode == 0 && last.packages == kGroups * kPerGroup && imageOk ? 0 : 1;
}

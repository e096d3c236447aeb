// Measures KAVELO's start-up scan: generates a media of 1,000 packages in 40 groups (half of
// the groups with an INDEX.LST, the other half described by package information files) and an
// installed system with 300 of them, and scans it with the real ScanMedia in a simulated PC,
// each time on a fresh machine and DOS, as a start of the program is. Against it, in the same
// run: a plain host read of the very files the scan opens, and a floor, a plain host program
// that makes what the scan needs of the host and nothing more (it lists the directories the
// scan searches, stats and reads the DOS attributes of the entries its searches find, opens
// and reads the files it opens, each once). What the scan asks for is learnt from the DOS calls
// of a first, untimed scan. The same calls are also made spread over as many threads as the
// scan's DOS may use, the threaded floor, which is the limit for a scan that fetches on those
// threads. It prints the times, the heap figures, "floor/read ratio: X" and "scan/floor
// ratio: X" (against the threaded floor).
// When genisoimage is there, the same media is also scanned from an ISO 9660 image made of it,
// on drive D: through TROVELLE and the CD-ROM redirector CDDRIVE, and set against the scan of
// the host directory ("image/directory scan ratio: X"). The last line is "scan/read ratio: X".
// With "--scans N" it only scans N times, for a profiler.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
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
#include "platform/dos/files.h"
#include "platform/dos/parallel_fetch.h"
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
};

Media Generate(const fs::path& root) {
  Media m{root};
  const fs::path c = root / "C", d = root / "D";
  Write(c / "ORDANE" / "BIN" / "VOLKIT.EXE", "MZ");
  fs::create_directories(c / "TEMP");
  for (int g = 0; g < kGroups; ++g) {
    const fs::path gdir = d / "PACKAGES" / GroupName(g);
    fs::create_directories(gdir);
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
      }
      if (i % 10 < 3) {  // 300 of the 1,000 are installed
        Write(c / "ORDANE" / "PACKAGES" / (name + ".LST"), "BIN\\" + name + ".EXE\r\n");
        Write(c / "ORDANE" / "APPINFO" / (name + ".LSM"), Metadata(name, "1.0"));
      }
    }
    if (g % 2 == 0) Write(gdir / "INDEX.LST", index);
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

// What a scan asked of the host, as its DOS calls tell: the directories it searched, the
// entries its searches found and the files it opened (host paths), and how it asked.
struct ScanWork {
  std::set<std::string> dirs, entries;
  std::vector<std::string> files;  // in the order of their first opening
  uint64_t calls = 0, searches = 0, probes = 0, opens = 0;
};

// Wraps the search and open functions of `dos` to fill `work`.
void Record(pc::Dos& dos, ScanWork& work) {
  auto host = [&dos](const std::string& dosPath) -> std::string {
    auto r = dos.files().resolve(dosPath);
    return r && r->exists ? r->host.string() : std::string();
  };
  auto directoryOf = [&dos](const std::string& path) -> std::string {
    size_t cut = path.find_last_of("\\:");
    if (cut == std::string::npos) return dos.files().currentDirectory(char('A' + dos.currentDrive()));
    if (path[cut] == ':' || cut == 2) return path.substr(0, cut + 1) + (path[cut] == ':' ? "." : "");
    return path.substr(0, cut);
  };
  auto found = [&dos](const std::string& dir) { return dir + "\\" + dos.machine().mem().readz(dos.dta() + 0x1E, 13); };
  auto searched = std::make_shared<std::map<uint32_t, std::string>>();  // directory by DTA
  pc::Dos::Function first = dos.function(0x4E), next = dos.function(0x4F), open = dos.function(0x3D);
  dos.setFunction(0x4E, [&, first, searched, host, directoryOf, found](pc::Regs& r) {
    std::string pattern = dos.machine().mem().readz(pc::FarPtr(r.ds, r.dx), 128);
    first(r);
    ++work.searches;
    work.probes += pattern.find_first_of("*?") == std::string::npos;
    std::string dir = directoryOf(pattern);
    if (std::string h = host(dir); !h.empty()) work.dirs.insert(h);
    if (r.cf()) return;
    (*searched)[dos.dta().linear()] = dir;
    if (std::string h = host(found(dir)); !h.empty()) work.entries.insert(h);
  });
  dos.setFunction(0x4F, [&, next, searched, host, found](pc::Regs& r) {
    next(r);
    auto it = searched->find(dos.dta().linear());
    if (r.cf() || it == searched->end()) return;
    if (std::string h = host(found(it->second)); !h.empty()) work.entries.insert(h);
  });
  dos.setFunction(0x3D, [&, open, host](pc::Regs& r) {
    std::string path = dos.machine().mem().readz(pc::FarPtr(r.ds, r.dx), 128);
    open(r);
    if (r.cf()) return;
    ++work.opens;
    std::string h = host(path);
    if (!h.empty() && std::find(work.files.begin(), work.files.end(), h) == work.files.end()) work.files.push_back(h);
  });
}

// The scan with D: on the media's host directory, or (`image` given) on the image through
// TROVELLE and CDDRIVE, which are loaded first and not timed. `work` given: the scan is
// recorded.
ScanResult Scan(const Media& media, const fs::path& image = {}, ScanWork* work = nullptr) {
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
  if (work) Record(dos, *work);
  uint64_t calls = dos.callSerial();
  auto t0 = Clock::now();
  r.exitCode = dos.run("D:\\KAVELO.EXE", "", registry.find("KAVELO.EXE")).value();
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (work) work->calls = dos.callSerial() - calls;
  return r;
}

// Reads a file line by line as a plain program does; its lines.
size_t ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) ++lines;
  return lines;
}

// The plain host read: the files the scan opens, each read once.
double HostRead(const ScanWork& work, size_t& lines) {
  auto t0 = Clock::now();
  lines = 0;
  for (const std::string& f : work.files) lines += ReadFile(f);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The floor: what the scan needs of the host and nothing more. The directories it searches
// listed, the entries its searches found stat'ed with their DOS attribute read, the files it
// opens read, each once.
double Floor(const ScanWork& work, size_t& seen) {
  auto t0 = Clock::now();
  seen = 0;
  for (const std::string& d : work.dirs) {
    if (DIR* dir = ::opendir(d.c_str())) {
      while (::readdir(dir)) ++seen;
      ::closedir(dir);
    }
  }
  char attr[32];
  for (const std::string& e : work.entries) {
    struct stat st;
    seen += ::stat(e.c_str(), &st) == 0;
    seen += ::getxattr(e.c_str(), "user.DOSATTRIB", attr, sizeof attr) > 0;
  }
  for (const std::string& f : work.files) seen += ReadFile(f);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The floor's calls spread over `threads` threads (started here, as the scan's DOS starts its
// own), each taking the next directory, entry or file as it is free.
double ThreadedFloor(const ScanWork& work, size_t threads, size_t& seen) {
  std::vector<const std::string*> dirs, entries, files;
  for (const std::string& d : work.dirs) dirs.push_back(&d);
  for (const std::string& e : work.entries) entries.push_back(&e);
  for (const std::string& f : work.files) files.push_back(&f);
  const size_t total = dirs.size() + entries.size() + files.size();
  std::atomic<size_t> next{0}, counted{0};
  auto work1 = [&] {
    size_t n = 0;
    char attr[32];
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < total;) {
      if (i < files.size()) {
        n += ReadFile(*files[i]);
      } else if ((i -= files.size()) < dirs.size()) {
        if (DIR* dir = ::opendir(dirs[i]->c_str())) {
          while (::readdir(dir)) ++n;
          ::closedir(dir);
        }
      } else {
        const std::string& e = *entries[i - dirs.size()];
        struct stat st;
        n += ::stat(e.c_str(), &st) == 0;
        n += ::getxattr(e.c_str(), "user.DOSATTRIB", attr, sizeof attr) > 0;
      }
    }
    counted += n;
  };
  auto t0 = Clock::now();
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work1);
  work1();
  for (auto& h : helpers) h.join();
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  seen = counted;
  return seconds;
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

struct Spread {
  double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("kavelo-bench-" + std::to_string(rd()));
  const Media media = Generate(root);
  if (argc == 3 && std::string(argv[1]) == "--scans") {  // for a profiler: the scans alone
    int runs = std::max(1, std::atoi(argv[2]));
    double total = 0;
    for (int i = 0; i < runs; ++i) total += Scan(media).seconds;
    std::error_code ec;
    fs::remove_all(root, ec);
    std::printf("%d scans, %.2f ms each\n", runs, total * 1e3 / runs);
    return 0;
  }
  constexpr int kRuns = 5;
  ScanWork work;
  ScanResult last = Scan(media, {}, &work);  // learns what the scan asks of the host; not timed
  std::vector<double> scans, reads, floors, threadedFloors, imageScans;
  ScanResult fromImage;
  size_t lines = 0, seen = 0, seenThreaded = 0;
  const size_t threads = pc::fshost::ParallelFetch::threads();
  const fs::path image = MakeImage(media);
  for (int i = 0; i < kRuns; ++i) {
    last = Scan(media);
    scans.push_back(last.seconds);
    reads.push_back(HostRead(work, lines));
    floors.push_back(Floor(work, seen));
    threadedFloors.push_back(ThreadedFloor(work, threads, seenThreaded));
    if (!image.empty()) {
      fromImage = Scan(media, image);
      imageScans.push_back(fromImage.seconds);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);

  std::printf("media: %d groups, %d packages (%d installed)\n", kGroups, kGroups * kPerGroup, kInstalled);
  std::printf("catalogue: %d groups, %d packages, %d installed, %d with descriptions kept; exit code %d\n", last.groups,
              last.packages, last.installed, last.described, last.exitCode);
  std::printf("heap: budget %u bytes, %u free after the scan (largest block %u), %u in use\n", last.budget,
              last.memAvail, last.maxAvail, last.budget - last.memAvail);
  std::printf(
      "the scan (a fresh PC and DOS each time): %llu DOS calls, %llu searches (%llu of them for one name), %llu opens "
      "of %zu files\n",
      (unsigned long long)work.calls, (unsigned long long)work.searches, (unsigned long long)work.probes,
      (unsigned long long)work.opens, work.files.size());
  std::printf("the plain read: opens and reads the %zu files the scan opens, once each (%zu lines)\n",
              work.files.size(), lines);
  std::printf(
      "the floor: lists the %zu directories the scan searches, stats and reads the DOS attribute of the %zu entries "
      "its searches find, opens and reads the %zu files, once each\n",
      work.dirs.size(), work.entries.size(), work.files.size());
  std::printf("the threaded floor: the floor's calls spread over %zu threads, as many as the scan's DOS may use\n",
              threads);
  auto show = [](const char* what, const std::vector<double>& v) {
    Spread s = SpreadOf(v);
    std::printf("%s (min/median/max of %zu): %.2f / %.2f / %.2f ms\n", what, v.size(), s.min * 1e3, s.median * 1e3,
                s.max * 1e3);
  };
  show("scan", scans);
  show("plain host read", reads);
  show("floor", floors);
  show("threaded floor", threadedFloors);
  const double scan = SpreadOf(scans).median, read = SpreadOf(reads).median, floor = SpreadOf(floors).median;
  const double threadedFloor = SpreadOf(threadedFloors).median;
  if (imageScans.empty()) {
    std::printf("scan from an image: skipped, genisoimage is not installed\n");
  } else {
    std::printf("scan from an image through TROVELLE and CDDRIVE: %d groups, %d packages, exit code %d\n",
                fromImage.groups, fromImage.packages, fromImage.exitCode);
    show("scan from the image", imageScans);
    std::printf("image/directory scan ratio: %.2f\n", scan > 0 ? SpreadOf(imageScans).median / scan : 0.0);
  }
  std::printf("floor/read ratio: %.2f\n", read > 0 ? floor / read : 0.0);
  std::printf("scan/floor ratio: %.2f\n", threadedFloor > 0 ? scan / threadedFloor : 0.0);
  std::printf("scan/read ratio: %.2f\n", read > 0 ? scan / read : 0.0);
  bool imageOk = imageScans.empty() || (fromImage.exitCode == 0 && fromImage.packages == last.packages);
  return last.exitCode == 0 && last.packages == kGroups * kPerGroup && seen > 0 && seenThreaded == seen && imageOk ? 0
                                                                                                                   : 1;
}

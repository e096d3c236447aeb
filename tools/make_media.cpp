// make_media: install media for KAVELO from a folder of package archives sorted into group
// folders (see tools/media/media_builder.h and the README's "Install media" section).
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/media/media_builder.h"

namespace {

constexpr const char* kUsage =
    "usage: make_media [--titles FILE] [--pkginfo NAME,...] PACKAGES_DIR OUT_DIR\n"
    "Makes install media in OUT_DIR (OUT_DIR\\PACKAGES with the archives and the group indexes,\n"
    "OUT_DIR\\PKGINFO with the package information files) from PACKAGES_DIR\\<group>\\<name>.zip.\n"
    "  --titles FILE      group titles, a line per group: the group's name and its title;\n"
    "                     a title of - gives the group no index. Other groups are titled\n"
    "                     with their folder's name.\n"
    "  --pkginfo NAMES    only these packages (comma-separated) get a package information\n"
    "                     file; without it every package does.\n";

// A null `problem` is a request for help: the text goes to stdout and the status is 0. Otherwise
// the message and the text go to stderr and the status is 2, which keeps a bad command line apart
// from the 1 that main returns for a MediaError.
int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "make_media: %s\n", problem);
  std::fputs(kUsage, problem ? stderr : stdout);
  return problem ? 2 : 0;
}

// Names are upper-cased because buildMedia looks them up by upper-case package name. Empty pieces
// are dropped, so "ted,,kernel" gives KERNEL and TED; blanks stay part of a name.
std::set<std::string> names(std::string_view list) {
  std::set<std::string> out;
  while (!list.empty()) {
    const size_t cut = list.find(',');
    std::string name(list.substr(0, cut));
    for (char& c : name) c = char(std::toupper((unsigned char)c));
    if (!name.empty()) out.insert(name);
    // Without a comma left, npos + 1 would wrap to 0 and the loop would see the same list for
    // ever, so the last name is handled apart.
    list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 1);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  ordane::media::MediaOptions options;
  std::vector<std::string> paths;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "--help" || arg == "-h") return usage(nullptr);
      if (arg == "--titles" || arg == "--pkginfo") {
        // The next argument is taken as the value whatever it looks like, even if it begins with
        // dashes.
        if (i + 1 >= argc) return usage((std::string(arg) + " needs a value").c_str());
        if (arg == "--titles") options.titles = ordane::media::readTitles(argv[++i]);
        if (arg == "--pkginfo") options.pkginfo = names(argv[++i]);
      } else if (arg.starts_with("--")) {
        return usage(("unknown option " + std::string(arg)).c_str());
      } else {
        paths.emplace_back(arg);
      }
    }
    if (paths.size() != 2) return usage("give PACKAGES_DIR and OUT_DIR");
    options.packages = paths[0];
    options.out = paths[1];
    const ordane::media::MediaSummary summary = ordane::media::buildMedia(options);
    // Warnings go to stderr and leave the exit status at 0.
    for (const std::string& w : summary.warnings) std::fprintf(stderr, "make_media: %s\n", w.c_str());
    std::printf("made %d groups with %d packages in %s\n", summary.groups, summary.packages, paths[1].c_str());
    return 0;
  } catch (const ordane::media::MediaError& e) {
    std::fprintf(stderr, "make_media: %s\n", e.what());
    return 1;
  }
}

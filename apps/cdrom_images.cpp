/*
 * Gathers the image paths through the option's callback, so prepare must run after the options are
 * parsed. It then picks letters, fills a temporary directory and queues the start-up lines. The
 * runner options stay untouched until the last check has passed. The object must outlive the PC's
 * use of the drive, because its destructor deletes the directory behind it.
 */
#include "apps/cdrom_images.h"

#include <cstdlib>
#include <set>
#include <system_error>

namespace ordane {

namespace fs = std::filesystem;

namespace {

// The host name as a DOS 8.3 name in upper case, when it is one.
std::string dosName(const std::string& name) {
  std::string up;
  for (char c : name) up += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  size_t dot = up.find('.');
  std::string base = up.substr(0, dot), ext = dot == std::string::npos ? "" : up.substr(dot + 1);
  // A second dot lands in the extension and is refused, so "a.b.iso" gives "", while "Install.iso"
  // gives "INSTALL.ISO".
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return "";
  for (char c : base + ext)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return "";
  return up;
}

}  // namespace

CdromImages::~CdromImages() {
  std::error_code ec;
  // Removing a hard link leaves the user's image in place, and the error code form keeps the
  // destructor from throwing.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

pc::HostOption CdromImages::option() {
  pc::HostOption h;
  h.name = "--cdrom";
  h.valueName = "FILE.ISO";
  h.help =
      "attach an ISO 9660 or High Sierra image as a CD-ROM drive: D:, or\n"
      "the first free letter from D:; TROVELLE and CDDRIVE load it at the\n"
      "start from drive Y:; repeatable, a drive per image";
  // The callback holds this object's address, so the object must stay alive as long as the option
  // is used.
  h.apply = [this](std::string_view value, pc::RunnerOptions&) -> std::string {
    std::error_code ec;
    fs::path image(value);
    if (!fs::is_regular_file(image, ec)) return "--cdrom " + std::string(value) + ": not a file";
    images_.push_back(fs::absolute(image, ec));
    return "";
  };
  return h;
}

std::string CdromImages::prepare(pc::RunnerOptions& o) {
  if (images_.empty()) return "";
  // C: counts as taken even when the options do not map it.
  auto taken = [&](char d) { return d == 'C' || o.drives.count(d) > 0; };
  char imageDrive = 'Y';
  while (imageDrive > 'D' && taken(imageDrive)) --imageDrive;
  char first = 'D';
  while (first < imageDrive && taken(first)) ++first;
  // The CD-ROM letters must all end below the image drive: three images from D: need D: to F:,
  // which is fine under Y:.
  if (taken(imageDrive) || first + int(images_.size()) - 1 >= imageDrive)
    return "--cdrom: not enough free drive letters for the images";
  // Only the first letter is known to be free, and the units get consecutive letters, so a mapped
  // E: stops two images starting at D:.
  for (size_t i = 0; i < images_.size(); ++i)
    if (taken(char(first + i))) return "--cdrom: drive " + std::string(1, char(first + i)) + ": is mapped already";

  std::string pattern = (fs::temp_directory_path() / "ordane-cdrom-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return "--cdrom: cannot make a directory for the images";
  // Set only once the directory exists, so the destructor never removes a path that was not made
  // here.
  dir_ = pattern;
  std::string trovelle = "TROVELLE /Q";
  std::set<std::string> names;
  for (size_t i = 0; i < images_.size(); ++i) {
    std::string name = dosName(images_[i].filename().string());
    // Images from different directories may share a name: with two called GAME.ISO, the second
    // becomes CDROM1.ISO.
    if (name.empty() || !names.insert(name).second) {
      name = "CDROM" + std::to_string(i) + ".ISO";
      names.insert(name);
    }
    std::error_code ec;
    fs::create_hard_link(images_[i], dir_ / name, ec);
    if (ec) fs::copy_file(images_[i], dir_ / name, ec);  // another file system
    if (ec) return "--cdrom " + images_[i].string() + ": " + ec.message();
    trovelle += std::string(" /F:") + imageDrive + ":\\" + name;
  }
  if (trovelle.size() > 123) return "--cdrom: too many images for one TROVELLE line";
  o.drives[imageDrive] = dir_;
  o.readOnlyDrives.insert(imageDrive);  // the links there are the user's own image files
  o.before.push_back(trovelle);
  o.before.push_back("CDDRIVE /D:TROV-ELL /L:" + std::string(1, first));
  return "";
}

}  // namespace ordane

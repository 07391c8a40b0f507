/*
 * Builds the drive list from the kernel's mount table. ListUserVolumes reads /proc/self/mountinfo
 * and the by-label folder, and ParseMountInfo splits each line into fields and unescapes the mount
 * point and source. It keeps a mount only when IsUserVolume accepts it and its mount point is not
 * listed yet. PutHomeAfterRoot then places the home folder, mount points that are not directories
 * are dropped, and a root entry is put in front when none is left. VolumeOf maps a path back to
 * the list using the same whole-component IsUnder test as the filter.
 */
#include "forms/volumes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace wl::forms {
namespace {

// File system types whose mounts are refused wherever they sit, unless mounted at the root, since
// IsUserVolume accepts "/" before it looks at the type.
constexpr std::array<std::string_view, 30> kPseudoTypes = {
    "proc",       "sysfs",           "tmpfs",       "devtmpfs",
    "devpts",     "cgroup",          "cgroup2",     "overlay",
    "securityfs", "debugfs",         "tracefs",     "pstore",
    "bpf",        "mqueue",          "hugetlbfs",   "configfs",
    "fusectl",    "autofs",          "binfmt_misc", "nsfs",
    "ramfs",      "efivarfs",        "squashfs",    "rpc_pipefs",
    "selinuxfs",  "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
    "aufs",       "shiftfs"};

// Folders of the system itself: a mount below one of them is not a place for user data.
constexpr std::array<std::string_view, 12> kSystemFolders = {"/proc", "/sys", "/dev",  "/run",
                                                             "/boot", "/efi", "/snap", "/var",
                                                             "/usr",  "/etc", "/tmp",  "/opt"};

// Types accepted as network shares even though their source is not a /dev/ path, as long as the
// mount point passed the folder tests.
constexpr std::array<std::string_view, 12> kNetworkTypes = {
    "nfs",        "nfs4", "cifs",     "smb3", "smbfs",     "sshfs",
    "fuse.sshfs", "9p",   "virtiofs", "ceph", "glusterfs", "davfs"};

// Whole-component prefix test: "/mnt" holds "/mnt" and "/mnt/usb" but not "/mntx". The root needs
// its own case because the character after its one-byte prefix would have to be another '/', so
// "/home" would fail.
bool IsUnder(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as three octal digits.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, e.g. "\040" gives 0*64 + 4*8 + 0
    // = 32, a blank. A backslash without them, or too near the end, is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// udev writes blanks and other unsafe bytes of a label as \xNN.
std::string DecodeUdevName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The escape needs "\x" and two hex digits of either case, e.g. "OLD\x20DATA" gives 2*16 + 0 =
    // 32, so "OLD DATA". A malformed escape is copied literally.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
        hex(name[i + 3]) >= 0) {
      out.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

// Splits on spaces only. Runs of spaces give no empty fields, and any other character, tabs
// included, stays inside a field.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ')
      ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A mount under /run/media, /media or /mnt skips the system-folder check even though /run is one
// of those folders. Past that, it must sit on a /dev/ device, be a listed network type, or be
// fuseblk or fuse.*; the pseudo fuse types were already refused above.
bool IsUserVolume(std::string_view mountPoint, std::string_view type, std::string_view source) {
  if (mountPoint == "/") return true;
  if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) {
    return false;
  }
  bool removableFolder = IsUnder(mountPoint, "/run/media") || IsUnder(mountPoint, "/media") ||
                         IsUnder(mountPoint, "/mnt");
  if (!removableFolder) {
    for (std::string_view folder : kSystemFolders) {
      if (IsUnder(mountPoint, folder)) return false;
    }
  }
  bool onDevice = source.substr(0, 5) == "/dev/";
  bool network = std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
  bool userFuse = type == "fuseblk" || type.substr(0, 5) == "fuse.";
  return onDevice || network || userFuse;
}

}  // namespace

// Each entry is resolved with canonical to the path it leads to, so the key can match the source
// field of mountinfo. An entry that cannot be resolved is skipped. A folder that cannot be opened
// leaves ec set, so the loop never runs and the map stays empty.
VolumeLabels ReadVolumeLabels(const std::string& byLabelFolder) {
  VolumeLabels labels;
  std::error_code ec;
  std::filesystem::directory_iterator entries(byLabelFolder, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    const std::filesystem::path device = std::filesystem::canonical(entries->path(), ec);
    if (ec) {
      ec.clear();
      continue;
    }
    labels[device.string()] = DecodeUdevName(entries->path().filename().string());
  }
  return labels;
}

std::vector<Volume> ParseMountInfo(std::string_view mountInfo, const VolumeLabels& labels) {
  std::vector<Volume> volumes;
  while (!mountInfo.empty()) {
    std::size_t end = mountInfo.find('\n');
    std::string_view line = mountInfo.substr(0, end);
    mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);

    std::vector<std::string_view> fields = SplitBlanks(line);
    // At least six fields come before the lone "-" that ends the optional fields, and the type and
    // source follow it. So the dash must be at index 6 or later with two fields after it;
    // fields[4] is the mount point.
    auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
        fields.end() - dash < 3) {
      continue;
    }
    std::string mountPoint = Unescape(fields[4]);
    std::string_view type = dash[1];
    std::string source = Unescape(dash[2]);
    if (!IsUserVolume(mountPoint, type, source)) continue;
    // Only the first line for a mount point is kept; a later line with the same mount point adds
    // nothing.
    bool known = std::any_of(volumes.begin(), volumes.end(),
                             [&](const Volume& v) { return v.mountPoint == mountPoint; });
    if (known) continue;
    std::string label;
    // A label from the by-label map wins. Otherwise a /dev/ source is named by its last component
    // ("/dev/sda1" gives "sda1"), and other sources get an empty label.
    if (auto named = labels.find(source); named != labels.end()) {
      label = named->second;
    } else if (source.substr(0, 5) == "/dev/") {
      label = source.substr(source.rfind('/') + 1);
    }
    volumes.push_back({std::move(mountPoint), std::move(label)});
  }
  return volumes;
}

void PutHomeAfterRoot(std::vector<Volume>& volumes, std::string_view home) {
  // Trailing slashes are trimmed so "/home/u/" matches the mount point "/home/u". A home made only
  // of slashes becomes "/" and is refused below.
  while (home.size() > 1 && home.back() == '/')
    home.remove_suffix(1);
  if (home.empty() || home.front() != '/' || home == "/") return;
  Volume entry{std::string(home), "Home"};
  // Any listed entry for the home is removed first, so it appears once, labelled "Home", whatever
  // label its mount had.
  std::erase_if(volumes, [&](const Volume& v) { return v.mountPoint == home; });
  // Home goes second only when the root is first; otherwise it becomes the first entry.
  const bool rootFirst = !volumes.empty() && volumes.front().mountPoint == "/";
  volumes.insert(volumes.begin() + (rootFirst ? 1 : 0), std::move(entry));
}

std::vector<Volume> ListUserVolumes() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  // When mountinfo cannot be read, the text is empty and no mounts are parsed, leaving only the
  // home and the root added below.
  std::vector<Volume> volumes = ParseMountInfo(text.str(), ReadVolumeLabels());
  if (const char* home = std::getenv("HOME")) PutHomeAfterRoot(volumes, home);
  // Runs after the home is placed, so a home that is not a directory is dropped as well. The root
  // is kept without a check.
  std::erase_if(volumes, [](const Volume& v) {
    std::error_code ec;
    return v.mountPoint != "/" && !std::filesystem::is_directory(v.mountPoint, ec);
  });
  if (std::none_of(volumes.begin(), volumes.end(),
                   [](const Volume& v) { return v.mountPoint == "/"; })) {
    volumes.insert(volumes.begin(), Volume{"/", ""});
  }
  return volumes;
}

// The longest matching mount point wins: with "/" and "/home/u" listed, "/home/u/docs" gives the
// index of "/home/u". Equal lengths keep the earlier index.
int VolumeOf(std::string_view path, const std::vector<Volume>& volumes) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const std::string& mount = volumes[i].mountPoint;
    if (IsUnder(path, mount) && (best < 0 || mount.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = mount.size();
    }
  }
  return best;
}

}  // namespace wl::forms

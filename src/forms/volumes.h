#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wl::forms {

// A volume the user can choose in the drive list: where it is mounted and, for a volume on a
// block device, the device's name as a label ("sda1").
struct Volume {
  std::string mountPoint;
  std::string label;
  friend bool operator==(const Volume&, const Volume&) = default;
};

// The volumes of a /proc/self/mountinfo text that a user would choose from: the root file
// system always, and file systems on devices, network shares and user (FUSE) mounts outside
// the system's own folders. Pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay and the
// like) are left out. A mount point mounted twice is listed once, at its first place. Lines
// that do not parse are skipped.
std::vector<Volume> ParseMountInfo(std::string_view mountInfo);

// The volumes of this machine, from /proc/self/mountinfo, keeping only mount points that are
// directories. Never empty: the root is listed even when the table cannot be read.
std::vector<Volume> ListUserVolumes();

// The index of the volume that holds the path: the listed mount point that is the longest
// leading run of whole components of it. -1 when none does (the list lacks a root).
int VolumeOf(std::string_view path, const std::vector<Volume>& volumes);

}  // namespace wl::forms

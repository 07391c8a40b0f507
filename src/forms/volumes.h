#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wl::forms {

// A volume the user can choose in the drive list: where it is mounted and a label: the volume
// label where the device has one ("WRENLOG"), else the device's name ("sda1"); "Home" for
// the user's home folder.
struct Volume {
  std::string mountPoint;
  std::string label;
  friend bool operator==(const Volume&, const Volume&) = default;
};

// Volume labels by device path ("/dev/sdb1" -> "OLD DATA").
using VolumeLabels = std::map<std::string, std::string>;

// The volume labels of /dev/disk/by-label (or another folder laid out like it): each entry's
// name, with udev's \xNN escapes decoded, under the device path its link leads to. Empty when
// the folder is missing, as it often is in containers.
VolumeLabels ReadVolumeLabels(const std::string& byLabelFolder = "/dev/disk/by-label");

// The volumes of a /proc/self/mountinfo text that a user would choose from: the root file
// system always, and file systems on devices, network shares and user (FUSE) mounts outside
// the system's own folders. Pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay and the
// like) are left out. A mount point mounted twice is listed once, at its first place. Lines
// that do not parse are skipped. A device's label is taken from `labels` when it has one.
std::vector<Volume> ParseMountInfo(std::string_view mountInfo, const VolumeLabels& labels = {});

// Puts the user's home folder right after the root, labelled "Home": moved there when it is a
// listed mount point, added otherwise. Nothing changes for an empty, relative or root home.
void PutHomeAfterRoot(std::vector<Volume>& volumes, std::string_view home);

// The volumes of this machine, from /proc/self/mountinfo and /dev/disk/by-label, with $HOME
// after the root, keeping only mount points that are directories. Never empty: the root is
// listed even when the table cannot be read.
std::vector<Volume> ListUserVolumes();

// The index of the volume that holds the path: the listed mount point that is the longest
// leading run of whole components of it. -1 when none does (the list lacks a root).
int VolumeOf(std::string_view path, const std::vector<Volume>& volumes);

}  // namespace wl::forms

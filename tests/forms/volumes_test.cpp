/*
 * Tests the volume list a person can browse. ParseMountInfo turns a mountinfo text into ordered
 * volumes named by device or label. PutHomeAfterRoot places the home folder second, after the
 * root. ReadVolumeLabels maps devices to labels from a folder of links. VolumeOf gives the index
 * of a path's volume in that list, so its answers depend on the order PutHomeAfterRoot leaves.
 */
#include "forms/volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace wl::forms {
namespace {

TEST(VolumesTest, KeepsTheRootAndUserVolumesAndDropsPseudoAndSystemMounts) {
  // Dropped: proc, sysfs, devtmpfs, cgroup2, the tmpfs mounts, /boot, the bind of /etc/hosts (its
  // root field is not "/"), the repeated /home, the squashfs snap and the line that does not
  // parse. The "\040" escape becomes a space.
  const char* mountInfo =
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
      "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=123k\n"
      "27 1 254:0 / / rw,relatime shared:1 - overlay overlay rw,lowerdir=/a\n"
      "31 22 0:28 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
      "40 27 0:30 / /tmp rw - tmpfs tmpfs rw\n"
      "41 27 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
      "42 27 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "43 27 8:17 / /media/anne/OLD\\040DATA rw,nosuid - vfat /dev/sdb1 rw\n"
      "44 27 0:50 / /mnt/share rw - cifs //server/share rw\n"
      "45 27 8:3 /etc/hosts /etc/hosts rw - ext4 /dev/sda3 rw\n"
      "46 27 0:51 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "47 27 8:33 / /run/media/anne/STICK rw - exfat /dev/sdc1 rw\n"
      "48 27 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "49 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
      "this line does not parse\n"
      "50 27 0:52 / /mnt/phone rw - fuse.jmtpfs jmtpfs rw";
  // The name is the source with "/dev/" removed; overlay, cifs and fuse sources have no /dev path
  // and get an empty name. Kept volumes stay in table order.
  const std::vector<Volume> expected = {
      {"/", ""},
      {"/home", "sda2"},
      {"/media/anne/OLD DATA", "sdb1"},
      {"/mnt/share", ""},
      {"/run/media/anne/STICK", "sdc1"},
      {"/mnt/phone", ""},
  };
  EXPECT_EQ(ParseMountInfo(mountInfo), expected);
}

// A desktop's table, as /proc/self/mountinfo wrote it, with two labelled devices.
TEST(VolumesTest, ARecordedTableGivesLabelsAndTheHomeFolderAfterTheRoot) {
  const char* mountInfo =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "23 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n"
      "24 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "25 22 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
      "26 22 0:23 / /run rw,nosuid shared:5 - tmpfs tmpfs rw\n"
      "27 22 259:1 / /boot/efi rw,relatime shared:29 - vfat /dev/nvme0n1p1 rw\n"
      "28 22 259:3 / /home rw,relatime shared:30 - ext4 /dev/nvme0n1p3 rw\n"
      "29 26 0:45 / /run/user/1000 rw shared:300 - tmpfs tmpfs rw\n"
      "30 29 0:46 / /run/user/1000/gvfs rw shared:310 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
      "31 29 0:47 / /run/user/1000/doc rw shared:320 - fuse.portal portal rw\n"
      "32 22 8:17 / /media/anne/WRENLOG\\04098 rw shared:400 - vfat /dev/sdb1 rw\n"
      "33 22 0:48 / /mnt/garage rw shared:410 - nfs4 nas:/export/garage rw\n"
      "34 22 7:3 / /snap/firefox/1 ro shared:420 - squashfs /dev/loop3 ro\n";
  // A label replaces the device name, as /home shows: "home", not "nvme0n1p3". The root has no
  // label and keeps "nvme0n1p2".
  const VolumeLabels labels = {{"/dev/sdb1", "WRENLOG 98"}, {"/dev/nvme0n1p3", "home"}};
  std::vector<Volume> volumes = ParseMountInfo(mountInfo, labels);
  // The trailing slash is dropped, and the home folder goes in at index 1 with the name "Home".
  PutHomeAfterRoot(volumes, "/home/anne/");
  const std::vector<Volume> expected = {
      {"/", "nvme0n1p2"},  {"/home/anne", "Home"},
      {"/home", "home"},   {"/media/anne/WRENLOG 98", "WRENLOG 98"},
      {"/mnt/garage", ""},
  };
  EXPECT_EQ(volumes, expected);
  // The home folder is the drive of what lies in it; the rest of /home keeps its volume.
  EXPECT_EQ(VolumeOf("/home/anne/old/WRENLOG", volumes), 1);
  // "/home/bob" is not under "/home/anne", so it falls back to /home, now at index 2.
  EXPECT_EQ(VolumeOf("/home/bob", volumes), 2);

  // A home that is itself a mount point moves up and keeps one entry; a root home changes
  // nothing.
  std::vector<Volume> mounted = {{"/", ""}, {"/mnt/x", "x"}, {"/srv/anne", "sdc1"}};
  // "/srv/anne" already has an entry. It moves from index 2 to 1 and is renamed, not added a
  // second time.
  PutHomeAfterRoot(mounted, "/srv/anne");
  EXPECT_EQ(mounted, (std::vector<Volume>{{"/", ""}, {"/srv/anne", "Home"}, {"/mnt/x", "x"}}));
  PutHomeAfterRoot(mounted, "/");
  PutHomeAfterRoot(mounted, "");
  EXPECT_EQ(mounted.size(), 3u);
}

TEST(VolumesTest, LabelsAreReadFromTheLinksOfAByLabelFolder) {
  // The process id keeps runs that happen at the same time out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("wl-by-label-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "by-label");
  {
    std::FILE* f = std::fopen((root / "sdb1").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // The link name's "\x20" escape is decoded to a space. The target is resolved to the canonical
  // device path compared at 94.
  std::filesystem::create_symlink("../sdb1", root / "by-label" / "OLD\\x20DATA");
  // The link points at nothing, so it gives no label.
  std::filesystem::create_symlink("../missing", root / "by-label" / "GONE");
  const VolumeLabels labels = ReadVolumeLabels((root / "by-label").string());
  const std::string device = std::filesystem::canonical(root / "sdb1").string();
  std::filesystem::remove_all(root);
  EXPECT_EQ(labels, (VolumeLabels{{device, "OLD DATA"}}));
  // A missing folder yields an empty map, not an error.
  EXPECT_TRUE(ReadVolumeLabels((root / "no-such-folder").string()).empty());
}

// Reads this machine's real table. The root must come first.
TEST(VolumesTest, ThisMachineAlwaysListsTheRoot) {
  std::vector<Volume> volumes = ListUserVolumes();
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(VolumeOf("/", volumes), 0);
  EXPECT_EQ(volumes[0].mountPoint, "/");
}

TEST(VolumesTest, TheDriveOfAPathIsTheLongestWholeComponentMountPoint) {
  const std::vector<Volume> volumes = {{"/", ""}, {"/media/usb", "sdb1"}, {"/media/usb2", ""}};
  EXPECT_EQ(VolumeOf("/", volumes), 0);
  EXPECT_EQ(VolumeOf("/home/anne", volumes), 0);
  EXPECT_EQ(VolumeOf("/media/usb", volumes), 1);
  EXPECT_EQ(VolumeOf("/media/usb/data/old", volumes), 1);
  // A mount point matches only up to a whole path component. So "/media/usb2/x" picks index 2, and
  // "/media/usbx" falls back to the root.
  EXPECT_EQ(VolumeOf("/media/usb2/x", volumes), 2);
  EXPECT_EQ(VolumeOf("/media/usbx", volumes), 0);
  EXPECT_EQ(VolumeOf("relative/path", volumes), -1);
  // With no root and no matching mount point, the answer is -1, as for a relative path.
  EXPECT_EQ(VolumeOf("/x", std::vector<Volume>{{"/media/usb", ""}}), -1);
}

}  // namespace
}  // namespace wl::forms

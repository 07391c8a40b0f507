#include "forms/volumes.h"

#include <gtest/gtest.h>

namespace wl::forms {
namespace {

TEST(VolumesTest, KeepsTheRootAndUserVolumesAndDropsPseudoAndSystemMounts) {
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
  EXPECT_EQ(VolumeOf("/media/usb2/x", volumes), 2);
  EXPECT_EQ(VolumeOf("/media/usbx", volumes), 0);
  EXPECT_EQ(VolumeOf("relative/path", volumes), -1);
  EXPECT_EQ(VolumeOf("/x", std::vector<Volume>{{"/media/usb", ""}}), -1);
}

}  // namespace
}  // namespace wl::forms

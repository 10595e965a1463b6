#include "courier/shell/device_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "courier/shell/device_info_view.h"
#include "courier/shell/device_node.h"
#include "outside/trackvault/device_space.h"
#include "tests/courier_shell/shell_fixture.h"

namespace {

// Records the events a listener gets.
struct CountingListener : IPodListener2 {
  void OnDeviceEvent(std::int8_t kind, void*) override { events.push_back(kind); }
  std::vector<int> events;
};

std::vector<std::string> Texts(const ui::TVirtualStringTree& tree, ui::PVirtualNode parent) {
  std::vector<std::string> texts;
  for (ui::PVirtualNode n = parent ? tree.GetFirstChild(parent) : tree.GetFirst(); n;
       n = ui::TVirtualStringTree::GetNextSibling(n))
    texts.push_back(U8(NodeData(n)->text));
  return texts;
}

class DeviceTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallNodeDeletion(tree); }
  ShellFixture fixture;
  ui::TVirtualStringTree tree;
};

TEST_F(DeviceTreeTest, TwoDevicesEachWithCategoriesThenPlaylists) {
  std::string a = fixture.MakeIPodWithTracks("a", "First Pod", {{"t1", "ar", "al", "Rock"}}, "Mix");
  std::string b = fixture.MakeIPodWithTracks("b", "Second Pod", {}, "");
  trackvault::VaultMedium& medium = fixture.StartMedium({a, b});
  CountingListener listener;
  ASSERT_EQ(FillDeviceTree(tree, &medium, u"/work/folder/", &listener), 2u);

  ASSERT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"First Pod", "Second Pod"}));
  ui::PVirtualNode first = tree.GetFirst();
  EXPECT_EQ(Texts(tree, first), (std::vector<std::string>{"Music", "Video", "Photo", "Mix"}));
  EXPECT_EQ(Texts(tree, tree.GetNextSibling(first)), (std::vector<std::string>{"Music", "Video", "Photo"}));
  EXPECT_TRUE(first->expanded);

  // Records: devices at level 0, categories and playlists at level 1 with their list ids.
  EXPECT_EQ(NodeData(first)->kind, DeviceNodeData::kDevice);
  EXPECT_EQ(NodeDevice(first), medium.GetDevice(0));
  ui::PVirtualNode music = tree.GetFirstChild(first);
  EXPECT_EQ(NodeData(music)->kind, DeviceNodeData::kCategory);
  EXPECT_TRUE(NodeData(music)->isCategory);
  EXPECT_EQ(NodeData(music)->listId & 0xFFFFFFFFu, 1u);
  ui::PVirtualNode mix = tree.GetLastChild(first);
  EXPECT_EQ(NodeData(mix)->kind, DeviceNodeData::kPlaylist);
  EXPECT_FALSE(NodeData(mix)->isCategory);

  // Containers: a device node stands for its first child only when asked to.
  EXPECT_EQ(NodeContainer(tree, first, true), nullptr);
  IPodContainer* musicList = NodeContainer(tree, first, false);
  ASSERT_NE(musicList, nullptr);
  EXPECT_EQ(musicList, NodeContainer(tree, music, true));
  EXPECT_EQ(musicList->GetKind(), kIPodKindMusic);
  EXPECT_FALSE(IsPlaylistNode(tree, music));
  EXPECT_TRUE(IsPlaylistNode(tree, mix));
  EXPECT_FALSE(IsPlaylistNode(tree, first));
  EXPECT_EQ(NodeContainer(tree, mix, true)->GetTrackCount(), 1u);
  EXPECT_EQ(NodeDevice(nullptr), nullptr);
  EXPECT_EQ(NodeContainer(tree, nullptr, false), nullptr);

  // A rebuild registers the devices again and frees every record of the old tree.
  EXPECT_EQ(FillDeviceTree(tree, &medium, u"/work/folder/", &listener), 2u);
  EXPECT_EQ(tree.TotalCount(), 9u);
  medium.GetDevice(0)->RemoveListener(&listener);
  medium.GetDevice(1)->RemoveListener(&listener);
}

TEST_F(DeviceTreeTest, NoDeviceLeavesTheTreeAndThePlaceholderAsksForOne) {
  trackvault::VaultMedium& medium = fixture.StartMedium({});
  tree.AddChild(nullptr, new DeviceNodeData{DeviceNodeData::kDevice, nullptr, false, 0, u"old"});
  EXPECT_EQ(FillDeviceTree(tree, &medium, u"/", nullptr), 0u);
  EXPECT_EQ(FillDeviceTree(tree, nullptr, u"/", nullptr), 0u);
  EXPECT_EQ(tree.TotalCount(), 1u) << "nothing to show: the caller decides";

  ShowNoDeviceNode(tree);
  ASSERT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Please connect to iPod/iPhone/iPad"}));
  ui::PVirtualNode node = tree.GetFirst();
  EXPECT_TRUE(ui::TVirtualStringTree::Selected(node));
  EXPECT_EQ(SelectedNode(tree), node);
  EXPECT_EQ(NodeDevice(node), nullptr);
  ViewMode mode = kViewTrackList;
  ASSERT_TRUE(WantedViewMode(tree, node, mode));
  EXPECT_EQ(mode, kViewNoDevice);
}

TEST_F(DeviceTreeTest, ViewModeFollowsTheNodeLevel) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod", {}, "");
  trackvault::VaultMedium& medium = fixture.StartMedium({a});
  FillDeviceTree(tree, &medium, u"/", nullptr);
  ViewMode mode = kViewNoDevice;
  ASSERT_TRUE(WantedViewMode(tree, tree.GetFirst(), mode));
  EXPECT_EQ(mode, kViewDeviceInfo);
  ASSERT_TRUE(WantedViewMode(tree, tree.GetFirstChild(tree.GetFirst()), mode));
  EXPECT_EQ(mode, kViewTrackList);
  ui::PVirtualNode deeper = tree.AddChild(tree.GetFirstChild(tree.GetFirst()), nullptr);
  EXPECT_FALSE(WantedViewMode(tree, deeper, mode));
  EXPECT_FALSE(WantedViewMode(tree, nullptr, mode));
}

TEST(FormatSize, UnitsAndBoundaries) {
  struct Case {
    std::int64_t kb;
    const char* text;
  };
  const Case cases[] = {
      {-5, "0 KB"},
      {0, "0 KB"},
      {1023, "1023 KB"},
      {1024, "1.00 MB"},
      {1048575, "1024.00 MB"},
      {1048576, "1.00 GB"},
      {31457280, "30.00 GB"},
      {1536, "1.50 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(FormatSize(c.kb)), c.text) << c.kb << " KB";
}

TEST(CapacitySegments, ProportionalCutAndEmptyDevice) {
  EXPECT_EQ(CapacitySegments(1000, {100, 200, 300, 0, 400}), (std::array<int, 5>{45, 90, 135, 0, 180}));
  EXPECT_EQ(CapacitySegments(3, {1, 1, 1, 0, 0}), (std::array<int, 5>{150, 150, 150, 0, 0}));
  EXPECT_EQ(CapacitySegments(7, {1, 0, 0, 0, 6}), (std::array<int, 5>{64, 0, 0, 0, 385})) << "fractions cut";
  EXPECT_EQ(CapacitySegments(0, {1, 2, 3, 4, 5}), (std::array<int, 5>{})) << "a total of 0 draws no bar";
  EXPECT_EQ(CapacitySegments(100, {-20, 0, 0, 0, 500}), (std::array<int, 5>{0, 0, 0, 0, 450}))
      << "a negative or oversized figure never draws outside the bar";
}

TEST_F(DeviceTreeTest, DeviceInformationTexts) {
  std::string a =
      fixture.MakeIPodWithTracks("a", "Info Pod", {{"t1", "ar", "al", "g"}, {"t2", "ar", "al", "g"}}, "Mix");
  trackvault::VaultMedium& medium = fixture.StartMedium({a});
  IPodDevice* device = medium.GetDevice(0);
  IPodDeviceInfo* info = device->GetInfo();
  ASSERT_NE(info, nullptr);
  // The iPod folder lies on a file system that other tests write to at the same time: its
  // sizes stand still here.
  trackvault::SetSpaceProbe([](const std::string&) {
    return std::optional(trackvault::FileSystemSpace{30'000'000'000, 12'500'000'000, 17'000'000'000});
  });
  struct RealSpace {
    ~RealSpace() { trackvault::SetSpaceProbe({}); }
  } realSpaceAfterwards;
  DeviceInfoTexts texts;
  ASSERT_TRUE(ReadDeviceInfoTexts(device, texts));
  const std::int64_t freeSize = info->GetFreeSize(), used = info->GetUsedSize();
  EXPECT_EQ(freeSize, std::int64_t{12'500'000'000} / 1024) << "the sizes are told in KB";
  EXPECT_EQ(U8(texts.status), "iPod/iPhone/iPad has been loaded: Files(2) Playlists(1)");
  EXPECT_EQ(U8(texts.device), "Info Pod");
  EXPECT_EQ(U8(texts.capacity), "30.00 GB");
  EXPECT_EQ(texts.modelCode, 16);
  EXPECT_EQ(U8(texts.picture), "iPod Video(iPod 5G).png");
  EXPECT_EQ(U8(texts.total), U8(FormatSize(info->GetTotalSize())));
  EXPECT_EQ(U8(texts.available), U8(FormatSize(freeSize)));
  std::int64_t audio = device->GetAudioSize(), video = device->GetVideoSize(), photo = device->GetPhotoSize();
  EXPECT_EQ(U8(texts.others), U8(FormatSize(used - audio - video - photo)));
  EXPECT_EQ(texts.segments, CapacitySegments(info->GetTotalSize(),
                                             {audio, video, photo, used - audio - video - photo, freeSize}));
  EXPECT_GT(texts.segments[4], 0) << "free space shows";
  // Texts a device leaves empty read as the fixed ones.
  EXPECT_FALSE(texts.serial.empty());
  EXPECT_FALSE(texts.format.empty());
  EXPECT_FALSE(ReadDeviceInfoTexts(nullptr, texts));
}

}  // namespace

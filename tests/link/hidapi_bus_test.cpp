// SPDX-License-Identifier: GPL-3.0-or-later
// The real backend on this machine. Without instruments connected it must
// list what is there, open nothing and claim nothing, and say nothing.
#include <hidapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "link/hidapi_bus.h"
#include "link/instrument_ids.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

// Counts the opens that reach hidapi.
class TCountingBus : public IHidBus {
 public:
  std::vector<THidDeviceInfo> List() override { return real.List(); }
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) override {
    ++opens;
    return real.Open(info, error);
  }
  THidapiBus real;
  int opens = 0;
};

bool IsInstrument(const THidDeviceInfo& i) {
  const std::string name = TrimProduct(i.product);
  return i.vendorId == kInstrumentVendorId && i.productId == kInstrumentProductId &&
         (name == kSelgenName || name == kSelmetName);
}

TEST(HidapiBus, WithoutInstrumentsOpensNothingAndSaysNothing) {
  TCountingBus bus;
  const std::vector<THidDeviceInfo> listed = bus.List();
  for (const THidDeviceInfo& i : listed)
    if (IsInstrument(i)) GTEST_SKIP() << "an instrument is connected: " << i.key;

  test::TFormFixture f;
  THidController ctl(bus);
  f.form.AttachSelvaneCtl(&ctl);
  ctl.Rescan();
  ctl.Rescan();  // nothing changed: nothing happens
  EXPECT_EQ(ctl.Count(), static_cast<int>(listed.size()));
  EXPECT_EQ(bus.opens, 0);
  EXPECT_EQ(f.engine.Selgen.Device(), nullptr);
  EXPECT_EQ(f.engine.Selmet.Device(), nullptr);
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
  f.Press(f.form.RunBtn);
  EXPECT_EQ(f.form.RunBtn.Caption, "Demo");
  f.form.AttachSelvaneCtl(nullptr);
}

TEST(HidapiBus, ANodeThatHasGoneOrNowBelongsToAnotherDeviceIsNotOpened) {
  THidapiBus bus;
  for (const char* key : {"/dev/hidraw-none#5", "/dev/null#0"}) {
    THidDeviceInfo info;
    info.key = key;
    std::string error;
    EXPECT_EQ(bus.Open(info, error), nullptr) << key;
    EXPECT_EQ(error, "the device has gone") << key;
  }
}

TEST(HidapiBus, NodesUdevHasNotFinishedWithAreLeftOutUntilItHas) {
  // hidapi's list as its enumeration gives it: three nodes and an entry
  // without a path.
  wchar_t selgen[] = L"Selgen", selmet[] = L"Selmet", keyboard[] = L"Keyboard";
  hid_device_info nodes[4] = {};
  nodes[0].path = const_cast<char*>("/dev/hidraw-t0");
  nodes[0].vendor_id = kInstrumentVendorId;
  nodes[0].product_id = kInstrumentProductId;
  nodes[0].product_string = selgen;
  nodes[1].path = const_cast<char*>("/dev/hidraw-t1");
  nodes[1].product_string = selmet;
  nodes[2].path = nullptr;
  nodes[3].path = const_cast<char*>("/dev/hidraw-t3");
  nodes[3].product_string = keyboard;
  for (int i = 0; i < 3; ++i) nodes[i].next = &nodes[i + 1];

  const TNodeReady onlyT3 = [](const std::string& node) { return node == "/dev/hidraw-t3"; };
  struct Case {
    const char* name;
    std::unordered_set<std::string> offered;
    std::vector<std::string> products;
  };
  const Case cases[] = {
      {"unfinished nodes left out", {}, {"Keyboard"}},
      {"a node listed before stays while udev works on it again", {"/dev/hidraw-t1"}, {"Selmet", "Keyboard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> products;
    for (const THidDeviceInfo& i : ReadyDevices(nodes, onlyT3, c.offered)) products.push_back(i.product);
    EXPECT_EQ(products, c.products);
  }
  const std::vector<THidDeviceInfo> all = ReadyDevices(nodes, [](const std::string&) { return true; }, {});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "/dev/hidraw-t0");
  EXPECT_EQ(all[0].vendorId, kInstrumentVendorId);
  EXPECT_EQ(all[0].productId, kInstrumentProductId);
  EXPECT_EQ(all[0].product, "Selgen");
}

// A device unplugged and another plugged in between two scans may get the
// same node name: the node is new, so the device is new (its old object must
// not be taken for it, nor stay claimed as if nothing happened).
TEST(HidapiBus, ANodeMadeAnewUnderTheSameNameIsAnotherDevice) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("hidraw-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string node = (dir / "hidraw3").string();
  std::ofstream(node) << "old";
  wchar_t selmet[] = L"Selmet";
  hid_device_info entry = {};
  entry.path = const_cast<char*>(node.c_str());
  entry.product_string = selmet;
  const TNodeReady always = [](const std::string&) { return true; };
  const std::vector<THidDeviceInfo> before = ReadyDevices(&entry, always, {});
  // Made while the old one still exists, so the two cannot share an inode.
  std::ofstream(node + ".new") << "new";
  std::filesystem::rename(node + ".new", node);
  const std::vector<THidDeviceInfo> after = ReadyDevices(&entry, always, {});
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(before[0].key, after[0].key);
  EXPECT_EQ(ReadyDevices(&entry, always, {})[0].key, after[0].key) << "the same node keeps its key";
  THidapiBus bus;
  std::string error;
  EXPECT_EQ(bus.Open(before[0], error), nullptr);
  EXPECT_EQ(error, "the device has gone");
  std::filesystem::remove_all(dir);
}

TEST(HidapiBus, WithoutAUdevDaemonEveryNodeCountsAsFinished) {
  if (UdevDaemonRuns()) GTEST_SKIP() << "a udev daemon runs here";
  EXPECT_TRUE(UdevHasInitialised("/dev/hidraw-none"));
}

TEST(HidapiBus, ProductStrings) {
  EXPECT_EQ(ProductStringToUtf8(L"Selgen"), "Selgen");
  EXPECT_EQ(ProductStringToUtf8(nullptr), "");
  EXPECT_EQ(ProductStringToUtf8(L"M\u00e9ter"), "M\xC3\xA9ter");
  const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
  EXPECT_EQ(ProductStringToUtf8(invalid), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // At most 254 UTF-16 units: a character outside the BMP takes two.
  const std::wstring longest(300, L'x');
  EXPECT_EQ(ProductStringToUtf8(longest.c_str()), std::string(254, 'x'));
  std::wstring astral(253, L'x');
  astral += static_cast<wchar_t>(0x1F600);
  EXPECT_EQ(ProductStringToUtf8(astral.c_str()), std::string(253, 'x'));
}

}  // namespace
}  // namespace selvane

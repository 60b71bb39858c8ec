// The real backend on this machine. Without instruments connected it must
// list what is there, open nothing and claim nothing, and say nothing.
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
  EXPECT_EQ(f.engine.SelgenDev.load(), nullptr);
  EXPECT_EQ(f.engine.SelmetDev.load(), nullptr);
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_FALSE(f.form.System1.Enabled);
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

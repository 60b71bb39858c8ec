// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/device_report_lengths.h"
#include "link/report_descriptor.h"

namespace selvane {
namespace {

using Bytes = std::vector<uint8_t>;

TReportLengths Parse(const Bytes& d) { return ParseReportLengths(d.data(), d.size()); }

// A vendor collection like the instruments': 8-bit fields, no report IDs.
Bytes Vendor(const Bytes& body) {
  // Usage page, usage, application collection and a logical range of 0 to 255. No report size or
  // count is set here, so each body must bring its own 0x75 and 0x95 items.
  Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00};
  for (uint8_t b : body) d.push_back(b);  // (insert trips a false -Warray-bounds in g++ 12)
  // End Collection closes the 0xA1 opened above.
  d.push_back(0xC0);
  return d;
}

TEST(ReportDescriptor, LengthsPerKindWithTheReportIdByte) {
  struct Case {
    const char* name;
    Bytes desc;
    TReportLengths want;
  };
  // Lengths stand in the order input (0x81), output (0x91), feature (0xB1 or 0xB2). A kind with
  // fields gets one byte more for the report ID, even if none is declared; a kind without fields
  // stays 0. Fields of one report add up in bits before rounding: 3 + 6 = 9 bits take 2 bytes, so
  // 3 in all. With report IDs each report has its own sum, here 2 + 1 bytes against 7, hence 8. In
  // the huge case one size times count still fits 64 bits, but the sum of two does not.
  const Case cases[] = {
      {"meter: 82-byte input, 9-byte feature",
       Vendor({0x75, 0x08, 0x95, 0x52, 0x09, 0x00, 0x81, 0x02, 0x95, 0x09, 0x09, 0x00, 0xB1, 0x02}),
       {83, 0, 10}},
      {"generator: 3-byte feature", Vendor({0x75, 0x08, 0x95, 0x03, 0x09, 0x00, 0xB2, 0x02, 0x01}), {0, 0, 4}},
      {"two-byte count", Vendor({0x75, 0x08, 0x96, 0x00, 0x01, 0x91, 0x02}), {0, 257, 0}},
      {"four-byte data item", Vendor({0x77, 0x08, 0x00, 0x00, 0x00, 0x95, 0x02, 0x81, 0x02}), {3, 0, 0}},
      {"report IDs: the longest report counts",
       Vendor({0x75, 0x08, 0x85, 0x01, 0x95, 0x02, 0x81, 0x02, 0x85, 0x02,
               0x95, 0x07, 0x81, 0x02, 0x85, 0x01, 0x95, 0x01, 0x81, 0x02}),
       {8, 0, 0}},
      {"bit fields round up to whole bytes",
       Vendor({0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x06, 0x81, 0x03}),
       {3, 0, 0}},
      {"push and pop restore the field size",
       Vendor({0x75, 0x08, 0xA4, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xB4, 0x95, 0x01, 0x81, 0x02}),
       {4, 0, 0}},
      {"pop without push is ignored", Vendor({0x75, 0x08, 0x95, 0x02, 0xB4, 0x81, 0x02}), {3, 0, 0}},
      {"long item skipped", Vendor({0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02}), {0, 0, 5}},
      {"truncated item: what came before", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x95}, {3, 0, 0}},
      {"truncated long item", {0x75, 0x08, 0x95, 0x02, 0xB1, 0x02, 0xFE, 0x40}, {0, 0, 3}},
      {"huge fields are cut to what hidraw carries",
       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02},
       {kMaxReportLength, 0, 0}},
      {"a collection without reports", {0xA1, 0x01, 0xC0}, {0, 0, 0}},
      {"empty", {}, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.desc), c.want) << c.name;
  // A null pointer must give the default lengths even when the size claims 12 bytes.
  EXPECT_EQ(ParseReportLengths(nullptr, 12), (TReportLengths{}));
}

TEST(ReportDescriptor, EveryByteSequenceStaysInside) {
  // Every two-byte prefix/length pair at the end of a buffer: the parser
  // must stop at the end whatever the item claims (ASan watches the reads).
  for (int a = 0; a < 256; ++a) {
    // Steps of 51 give six second bytes, 0 to 255, for each prefix.
    for (int b = 0; b < 256; b += 51) {
      const Bytes d = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
      // The block is exactly as long as the descriptor, so a read one byte too far leaves the
      // allocation. Prefix 0x97, for example, announces four data bytes where one is left.
      auto* heap = new uint8_t[d.size()];
      std::copy(d.begin(), d.end(), heap);
      // The lengths are returned by value, so the buffer can go before they are checked.
      const TReportLengths l = ParseReportLengths(heap, d.size());
      delete[] heap;
      EXPECT_LE(l.input, kMaxReportLength);
    }
  }
}

TEST(ReportDescriptor, SysfsFileOfAHidrawNode) {
  EXPECT_EQ(ReportDescriptorFile("/dev/hidraw3"), "/sys/class/hidraw/hidraw3/device/report_descriptor");
  EXPECT_EQ(ReportDescriptorFile("/dev/hidraw12"), "/sys/class/hidraw/hidraw12/device/report_descriptor");
  // Only "/dev/hidraw" followed by digits alone may become a sysfs path; a missing number, a sign,
  // or anything after the digits gives an empty string.
  for (const char* bad : {"/dev/hidraw", "/dev/hidraw3/../../etc", "/dev/sda", "", "hidraw3", "/dev/hidraw-1"})
    EXPECT_EQ(ReportDescriptorFile(bad), "") << bad;
  // A path that names no hidraw node yields the default lengths.
  EXPECT_EQ(DeviceReportLengths("/dev/sda"), (TReportLengths{}));
}

}  // namespace
}  // namespace selvane

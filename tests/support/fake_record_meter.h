// SPDX-License-Identifier: GPL-3.0-or-later
// A meter port that keeps the 28 calibration records and nothing else: a
// read request starts the record sequence, write reports store records. Its
// faults are set per record; it notes what the program sent and whether the
// engine's tick hold stood at each record transfer.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "link/instrument_ports.h"
#include "link/le_float.h"

namespace selvane::test {

class TFakeRecordMeter : public IMeterPort {
 public:
  struct TRecord {
    float gain = 0;
    float offset = 0;
    uint8_t status = 0;
  };

  size_t InputReportLength() override { return 83; }
  size_t FeatureReportLength() override { return featureLength; }
  size_t ReadInputReport(uint8_t*, size_t len) override {
    ++inputReads;
    return gone ? 0 : len;
  }
  bool SendFeature(const uint8_t* buf, size_t len) override {
    Note();
    if (gone) return false;
    std::vector<uint8_t> r(buf, buf + len);
    sent.push_back(r);
    if (std::all_of(r.begin(), r.end(), [](uint8_t b) { return b == 0; })) {
      next = 0;  // the read request
      return true;
    }
    if (len < 10 || buf[1] < 0xA0 || buf[1] >= 0xA0 + 28) return true;
    const int k = buf[1] - 0xA0;
    if (storeWrites >= 0 && static_cast<int>(written.size()) >= storeWrites) return false;
    written.push_back(k);
    if (dropWrites.count(k)) return true;
    records[k].gain = GetFloatLE(buf + 2) + (corruptWrites.count(k) ? 1.0f : 0.0f);
    records[k].offset = GetFloatLE(buf + 6);
    records[k].status = 0;
    return true;
  }
  size_t ReadFeature(uint8_t* buf, size_t len) override {
    Note();
    if (gone) return 0;
    const int k = next++;
    if (k >= 28 || failReads.count(k)) return 0;
    uint8_t r[64] = {};
    PutFloatLE(r + 1, records[k].gain);
    PutFloatLE(r + 5, records[k].offset);
    r[9] = records[k].status;
    size_t n = std::min(len, sizeof r);
    if (shortReads.count(k)) n = std::min(n, shortReads.at(k));
    std::memcpy(buf, r, n);
    ++recordReads;
    return n;
  }

  // Reads of these records fail (the buffer stays as it was).
  std::set<int> failReads;
  // Reads of these records bring only that many bytes.
  std::map<int, size_t> shortReads;
  // Writes of these records are ignored, or stored with a different gain.
  std::set<int> dropWrites, corruptWrites;
  // Only this many record writes are taken; every later one fails (-1: all).
  int storeWrites = -1;
  std::array<TRecord, 28> records{};
  size_t featureLength = 10;
  bool gone = false;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<int> written;
  int recordReads = 0;
  std::atomic<int> inputReads{0};
  // Runs at every feature transfer (the test checks the tick guard there).
  std::function<void()> onTransfer;

 private:
  void Note() {
    if (onTransfer) onTransfer();
  }
  int next = 28;
};

}  // namespace selvane::test

// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine and the calibration records need of a claimed instrument.
// Implemented by the HID layer's device objects, over hidapi for real
// instruments and over the virtual instruments of sim/. Transfers may come
// from the timer thread and the window thread; implementations serialise them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace selvane {

class IGeneratorPort {
 public:
  virtual ~IGeneratorPort() = default;
  // Sends one command word as a feature report of the generator's feature
  // report length; false when the transfer failed.
  virtual bool SendWord(uint32_t word) = 0;
};

class IMeterPort {
 public:
  virtual ~IMeterPort() = default;
  // Report lengths in bytes as the device declares them, report ID included.
  virtual size_t InputReportLength() = 0;
  virtual size_t FeatureReportLength() = 0;
  // The two reads return the bytes that arrived, report ID included (at most
  // len); 0 when the transfer failed. What did not arrive, all of buf after a
  // failure, stays as it was.
  // Requests one input report into buf (at most len bytes; byte 0 is the
  // report ID).
  virtual size_t ReadInputReport(uint8_t* buf, size_t len) = 0;
  // Feature reports (the calibration records); byte 0 is the report ID. A
  // send brings nothing back: true when it went out.
  virtual bool SendFeature(const uint8_t* buf, size_t len) = 0;
  virtual size_t ReadFeature(uint8_t* buf, size_t len) = 0;
  // How far a report's samples lag the read that asks for it, in report
  // periods (0..1), where the meter says; a meter on hidapi cannot, and the
  // fit then takes the whole plausible range. Timer thread.
  virtual std::optional<double> ReportLag() { return std::nullopt; }
};

}  // namespace selvane

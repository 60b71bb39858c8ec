// SPDX-License-Identifier: GPL-3.0-or-later
// The main form's instrument discovery: the HID controller's three events
// pick the generator and the meter out of all HID devices and claim each into
// its slot. Window thread. Nothing is sent here: the claim of a generator
// asks the next tick to send it the stop words.
#include <algorithm>

#include "form/main_form.h"
#include "link/instrument_ids.h"

namespace selvane {

namespace {

bool HasInstrumentIds(IHidDevice& d) {
  return d.VendorID() == kInstrumentVendorId && d.ProductID() == kInstrumentProductId;
}

}  // namespace

void TMainForm::AttachSelvaneCtl(THidController* ctl) {
  if (SelvaneCtl) SelvaneCtl->SetEvents(nullptr);
  SelvaneCtl = ctl;
  if (ctl) ctl->SetEvents(this);
}

void TMainForm::SelvaneCtlArrival(IHidDevice& /*hidDev*/) {
  // The enumeration examines every listed device, the new one included.
  if ((!Engine.Selgen.Device() || !Engine.Selmet.Device()) && SelvaneCtl) SelvaneCtl->EnumerateDevices();
}

bool TMainForm::SelvaneCtlEnumerate(IHidDevice& hidDev, int idx) {
  bool result = true;
  // An instrument the user may not open would otherwise just leave the
  // program in Demo without a word; say so once per device. The box is
  // posted: shown here, it would hold up the claim of the other instrument
  // until the user closed it.
  auto claim = [&](const char* role, std::string_view name) -> IHidDevice* {
    std::string error;
    IHidDevice* dev = SelvaneCtl ? SelvaneCtl->ClaimDevice(idx, error) : nullptr;
    if (!dev && std::find(unopenable_.begin(), unopenable_.end(), &hidDev) == unopenable_.end()) {
      unopenable_.push_back(&hidDev);
      post_.PostCall([this, text = std::string("The ") + role + " \"" + std::string(name) +
                                   "\" was found but cannot be opened: " + error +
                                   ".\r\nSee \"Connecting the instruments on Linux\" in README.md."] {
        if (SelvaneCtl) ShowError(dialogs_, text);  // not once the window closes
      });
    }
    return dev;
  };

  if (TrimProduct(hidDev.ProductString()) == kSelgenName && !Engine.Selgen.Device() && HasInstrumentIds(hidDev)) {
    if (IHidDevice* dev = claim("generator", kSelgenName)) {
      ReleaseRunForInstruments("the generator was plugged in");
      // A tick's first section takes the generator and the run change
      // together; a tick past it keeps the generator it began with and sends
      // this one nothing.
      Engine.ClaimGenerator(dev);
      result = false;
    }
  }
  if (TrimProduct(hidDev.ProductString()) == kSelmetName && !Engine.Selmet.Device() && HasInstrumentIds(hidDev)) {
    if (IHidDevice* dev = claim("meter", kSelmetName)) {
      // A run on, Demo or measuring, stops: its trace would go on with
      // readings of another source under the same caption.
      Engine.InvalidateTrace();  // another source from here on, as below
      if (RunBtn.IsDown()) {
        ReleaseRunForInstruments("the meter was plugged in");
        Engine.RequestRunChange();
      }
      Engine.Selmet.Claim(dev);
      LoadCalibration();
      result = false;
    }
  }
  UtilitiesMenu.Enabled = Engine.Selgen.Present() && Engine.Selmet.Present();
  return result;
}

void TMainForm::SelvaneCtlRemoval(IHidDevice& hidDev) {
  if (static_cast<IGeneratorPort*>(&hidDev) == Engine.Selgen.Device()) {
    Engine.Selgen.Release();
    ReleaseRunForInstruments("the generator was unplugged");
    // A tick's section under way that saw Run down would ask for words again
    // after the requests were dropped; the ticks after it see Run up and ask
    // for none. The section is waited for, never a transfer.
    Engine.DropRequests();
    UtilitiesMenu.Enabled = false;
  }
  if (static_cast<IMeterPort*>(&hidDev) == Engine.Selmet.Device()) {
    // A measurement on stops rather than going on with the Demo signal
    // under the caption "Run"; the generator gets its stop words.
    Engine.InvalidateTrace();  // another source from here on, as below
    if (RunBtn.IsDown()) {
      ReleaseRunForInstruments("the meter was unplugged");
      Engine.RequestRunChange();
    }
    Engine.Selmet.Release();
    LGVPanel.Caption.clear();
    UtilitiesMenu.Enabled = false;
  }
}

void TMainForm::ReleaseRunForInstruments(const char* why) {
  // Readings from here on come from another source (Demo or instruments):
  // the next run starts on an empty trace, so no trace mixes the two. A
  // finished trace stays to be looked at until then.
  Engine.InvalidateTrace();
  const bool wasDown = RunBtn.IsDown();
  RunBtn.Down = false;  // without its click handling: no sweep is reset, no trace allocated
  Engine.PublishControls();
  RunBtn.Caption = "Run";
  RunBtn.FontColor = clBlack;
  if (!wasDown) return;
  // The controls follow the stopped run as after releasing Run by hand, and
  // the status line says why it stopped: no box at every plug.
  ShowRunStopped();
  StatusLine.RunStopped(why);
}

}  // namespace selvane

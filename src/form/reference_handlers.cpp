// SPDX-License-Identifier: GPL-3.0-or-later
// Reference traces on the main form: added by Overlay "Set" and "&Load
// overlay...", shown, hidden, removed and subtracted by the "&References"
// menu. Only the window thread reads them (the tick never does), so none of
// this needs the engine hold. Window thread.
#include "graph/difference_trace.h"
#include "form/main_form.h"

namespace selvane {

size_t TMainForm::AddReference(std::string name, const TChBuffer& data, const TTraceSpan& span, int32_t outputLevel) {
  // A copy: the overlay's buffer is replaced, never changed, but a
  // reference must not follow anything.
  const size_t i = FRAScreen->References.Add({std::move(name), kAutoColor, true, data ? data->Copy() : data, span,
                                              outputLevel});
  UpdateDifference(*FRAScreen);
  return i;
}

void TMainForm::ReferenceShownClick(size_t i) {
  TReferenceTraces& refs = FRAScreen->References;
  if (i < refs.Size()) refs.SetVisible(i, !refs[i].Visible);
}

void TMainForm::ReferenceRemoveClick(size_t i) {
  FRAScreen->References.Remove(i);
  UpdateDifference(*FRAScreen);
}

void TMainForm::RemoveAllReferencesClick() {
  FRAScreen->References.Clear();
  UpdateDifference(*FRAScreen);
}

void TMainForm::ReferenceDifferenceClick(std::optional<size_t> i) {
  TReferenceTraces& refs = FRAScreen->References;
  refs.SetDifference(i == refs.Difference() ? std::nullopt : i);
  UpdateDifference(*FRAScreen);
}

}  // namespace selvane

// SPDX-License-Identifier: GPL-3.0-or-later
// The modal boxes the program shows, behind an interface so that tests can
// answer them. Qt-free; called on the window thread only.
#pragma once

#include <string>

namespace selvane {

// The answers of a question box.
enum class TAnswer { Yes, No };

// Plain: no icon, the application's title as caption.
enum class TMsgKind { Error, Question, Information, Plain };

inline constexpr const char* kApplicationTitle = "Selvane";

// The save dialog of the pictures: filter 1 "PNG Image" (*.png), 2 "BMP Image"
// (*.bmp), 3 "SVG Image" (*.svg), 4 "PDF Document" (*.pdf).
struct TSaveChoice {
  std::string path;
  int filterIndex = 1;
};

// The caption that goes with each kind of box: "Error", "Question",
// "Information", or the application's title.
const char* MsgCaption(TMsgKind kind);

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A modal box with the kind's caption and icon and one OK button.
  virtual void Message(TMsgKind kind, const std::string& text) = 0;
  // A "Question" box with Yes and No; true for Yes. Enter gives `safe`, the
  // answer that does no harm when given without reading.
  virtual bool Ask(const std::string& text, TAnswer safe = TAnswer::Yes) = 0;
  // A modal input box with `caption`, `prompt` and an editable text that
  // starts as `value`; true for OK, with the edited text in `value`.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // The picture save dialog (default name "Picture", extension "png",
  // overwrite confirmation); false when cancelled.
  virtual bool SavePicture(TSaveChoice& choice) = 0;
  // The trace table dialogs, filter "CSV file (*.csv)", default suffix "csv":
  // a save choice (asks before overwriting) and an open choice of an existing
  // file; the chosen path in `path`, false when cancelled.
  virtual bool SaveTraceCsv(std::string& path) = 0;
  virtual bool OpenTraceCsv(std::string& path) = 0;
  // The file of a limit mask; a trace table's dialog unless the window has its own.
  virtual bool OpenMaskCsv(std::string& path) { return OpenTraceCsv(path); }
  // The session dialogs, filter "Selvane session (*.selvane)", default
  // suffix "selvane", alike otherwise.
  virtual bool SaveSessionFile(std::string& path) = 0;
  virtual bool OpenSessionFile(std::string& path) = 0;
  // The system's default notification sound.
  virtual void Beep() = 0;
};

// Shows an "Error" box.
inline void ShowError(IDialogs& d, const std::string& text) { d.Message(TMsgKind::Error, text); }

}  // namespace selvane

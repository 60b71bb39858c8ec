// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/picture_export.h"

#include <QBuffer>

#include "graph/picture_files.h"

namespace selvane {

std::optional<std::vector<uint8_t>> EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void SaveScrClick(IDialogs& dialogs, const QImage& bitmap) {
  TSaveChoice choice;
  if (!dialogs.SavePicture(choice)) return;
  const std::string failed = "Cannot save the picture to " + choice.path + ":\r\n";
  std::vector<uint8_t> bytes;
  if (choice.filterIndex == 1) {
    std::optional<std::vector<uint8_t>> png = EncodePng(bitmap);
    if (!png) {
      ShowError(dialogs, failed + "The PNG encoder failed.");
      return;
    }
    bytes = std::move(*png);
  } else if (choice.filterIndex == 2) {
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    bytes = EncodeBmp(rgb.constBits(), rgb.width(), rgb.height(), static_cast<size_t>(rgb.bytesPerLine()));
  } else {
    return;
  }
  std::string reason;
  if (!WriteFileAtomically(choice.path, bytes, reason))
    ShowError(dialogs, failed + reason);
}

}  // namespace selvane

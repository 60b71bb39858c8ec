// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/picture_export.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cctype>
#include <filesystem>

#include "graph/picture_files.h"
#include "qtgui/vector_drawing.h"

namespace selvane {

namespace {

// Turns a picture into a file in one of four formats. The save routine asks for a name, settles
// format and extension, confirms a replacement the dialog did not ask about, encodes wholly in
// memory and only then writes, so a failed encoder never reaches the disk. PNG and BMP are made
// from the image's pixels; SVG and PDF replay a drawing callback through a painter set to the same
// logical size.
constexpr int kLogicalDpi = 96;

// What `write` puts into a buffer; nothing when it fails or writes nothing.
std::optional<std::vector<uint8_t>> Written(const std::function<bool(QBuffer&)>& write) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The empty check also catches a writer that reports success without producing a byte.
  if (!buffer.open(QIODevice::WriteOnly) || !write(buffer) || bytes.isEmpty()) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

// Only a dot after the last slash starts an extension: "/tmp/v1.2/plot" with filter 3 becomes
// "/tmp/v1.2/plot.svg" and gives 3. An unlisted extension is kept, so "plot.v2" with filter 1
// becomes "plot.v2.png".
int PictureFormatFor(std::string& path, int filterIndex) {
  static constexpr const char* kExtensions[] = {".png", ".bmp", ".svg", ".pdf"};
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = path.substr(dot);
    // Bytes of a UTF-8 name can be negative as char, which tolower does not accept, hence the
    // unsigned cast.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (int k = 0; k < 4; ++k)
      if (ext == kExtensions[k]) return k + 1;
  }
  if (filterIndex < 1 || filterIndex > 4) return 0;
  path += kExtensions[filterIndex - 1];
  return filterIndex;
}

std::optional<std::vector<uint8_t>> EncodePng(const QImage& image) {
  return Written([&](QBuffer& buffer) { return image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG"); });
}

std::optional<std::vector<uint8_t>> EncodeSvg(QSize size, const TVectorDrawing& draw) {
  // Calling an empty std::function would throw, so it is turned away here along with a size that
  // has no area.
  if (size.isEmpty() || !draw) return std::nullopt;
  return Written([&](QBuffer& buffer) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(kLogicalDpi);
    svg.setTitle("Selvane");
    QPainter p;
    if (!p.begin(&svg)) return false;
    draw(p);
    // The generator writes its document when painting ends, so this must happen before Written
    // looks at the bytes.
    return p.end();
  });
}

std::optional<std::vector<uint8_t>> EncodePdf(QSize size, const TVectorDrawing& draw) {
  if (size.isEmpty() || !draw) return std::nullopt;
  return Written([&](QBuffer& buffer) {
    QPdfWriter pdf(&buffer);
    pdf.setCreator("Selvane");
    // A logical pixel a point: the page's size is written in whole points,
    // so only this keeps the picture's aspect exactly.
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    // The whole page is the picture, a logical pixel per unit.
    p.setWindow(QRect(QPoint(0, 0), size));
    // The viewport is in the writer's device units: at its default 1200 dpi a 720 pixel wide
    // picture gives a 720 point page, 12000 units across.
    p.setViewport(QRect(0, 0, pdf.width(), pdf.height()));
    draw(p);
    return p.end();  // the writer finishes the document here
  });
}

void SaveScrClick(IDialogs& dialogs, const QImage& bitmap, const TVectorDrawing& vector) {
  TSaveChoice choice;
  if (!dialogs.SavePicture(choice)) return;
  const std::string typed = choice.path;
  const int format = PictureFormatFor(choice.path, choice.filterIndex);
  // The dialog asked about the name as typed; a file under the name with the
  // extension added is asked about here, so none is replaced unasked.
  std::error_code ec;
  // The paths differ only when an extension was appended. With the error code, exists returns
  // false instead of throwing.
  if (choice.path != typed && std::filesystem::exists(choice.path, ec) &&
      !dialogs.Ask(choice.path + " already exists.\r\nDo you want to replace it?", TAnswer::No))
    return;
  const std::string failed = "Cannot save the picture to " + choice.path + ":\r\n";
  std::vector<uint8_t> bytes;
  // Moves a result into bytes, or shows the error and returns false so that the caller just
  // leaves.
  auto encoded = [&](std::optional<std::vector<uint8_t>> b, const char* format) {
    if (!b) {
      ShowError(dialogs, failed + "The " + format + " encoder failed.");
      return false;
    }
    bytes = std::move(*b);
    return true;
  };
  switch (format) {
    case 1:
      if (!encoded(EncodePng(bitmap), "PNG")) return;
      break;
    case 2: {
      // Fixes the layout at four bytes a pixel; the copy must outlive the EncodeBmp call, which
      // reads its rows through a raw pointer and stride.
      const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
      bytes = EncodeBmp(rgb.constBits(), rgb.width(), rgb.height(), static_cast<size_t>(rgb.bytesPerLine()));
      break;
    }
    case 3:
      if (!encoded(EncodeSvg(bitmap.size(), vector), "SVG")) return;
      break;
    case 4:
      if (!encoded(EncodePdf(bitmap.size(), vector), "PDF")) return;
      break;
    // Format 0, an unknown filter, ends without a message or a file.
    default: return;
  }
  std::string reason;
  if (!WriteFileAtomically(choice.path, bytes, reason)) ShowError(dialogs, failed + reason);
}

void SaveScrClick(IDialogs& dialogs, TFRABitmap& picture) {
  // The callback runs before this call returns, so holding the picture by reference is enough.
  SaveScrClick(dialogs, picture.Bitmap(),
               [&picture](QPainter& p) { PaintDrawing(p, picture.Drawing(), picture.Font()); });
}

}  // namespace selvane

// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files: the BMP layout the graph is saved in, and a write that
// replaces a file only once the new one is complete. Qt-free; called on the
// window thread (nothing here keeps state between calls, so any thread may).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// A 54-byte header (32 bits per pixel, negative height: rows top first), then
// the rows as held in memory, 4 bytes a pixel (blue, green, red, fourth byte).
// `rows` points at the top row; `strideBytes` is the distance between rows.
std::vector<uint8_t> EncodeBmp(const uint8_t* rows, int width, int height, size_t strideBytes);

// Atomic replace of a whole file, for any file the user saves (pictures, trace
// tables). `path` afterwards holds either its old content or all of the new
// one, never a part: the bytes go to a short-named temporary in the target's
// folder, are flushed to disk, and the temporary is renamed over the target.
// - A symbolic link is written through: the file it names is replaced and the
//   link stays. Links are followed as open() follows them, so the kernel's
//   protection of links in sticky shared folders (/tmp) holds ("Permission
//   denied"). A link to a file that does not exist is refused ("A symbolic
//   link to a file that does not exist"): it would create a file elsewhere
//   without the question an existing file gets.
// - An existing file keeps its permission bits, 0777 of its mode (never its
//   setuid, setgid or sticky bit), and, where the system allows, its owner; a
//   new file gets 0666 less the process's umask, like a plain create. A file the user may not write is refused ("Permission denied"),
//   as a plain overwrite would be.
// - On failure the result is false, `error` holds the system's reason (the
//   strerror text, e.g. "No such file or directory"), the target is untouched
//   and no temporary is left behind.
//
// Use:
//   std::string why;
//   if (!WriteFileAtomically(path, bytes, why))
//     ShowError(dialogs, "Cannot save ... " + path + ":\r\n" + why);
// with `bytes` a std::vector<uint8_t> or any text (std::string_view). For
// output made piece by piece, WriteFileAtomicallyFrom hands a sink to a
// producer, which calls it once for each piece.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Writes one piece; false once a write has failed (the producer should then
// stop and return false).
using TByteSink = std::function<bool(const void* data, size_t size)>;
// `produce` returns false to abandon the file. When it does so without a
// failed write, `error` is left as the producer set it (set it before
// returning false), and the target is untouched as for any failure.
bool WriteFileAtomicallyFrom(const std::string& path, const std::function<bool(const TByteSink& write)>& produce,
                             std::string& error);

}  // namespace selvane

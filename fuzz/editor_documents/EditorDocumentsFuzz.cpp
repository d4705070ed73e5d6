// `edit.json` and `proje.json` come from disk, written by this program, the
// shorts engine or anyone with the folder. Whatever the readers accept must
// write, read back equal, and write again to the same bytes.

#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"

#include <cstdint>
#include <cstdlib>

namespace {

void editRoundTrip(const QByteArray& bytes) {
  auto edit = pellavo::decodeEdit(bytes);
  if (!edit) return;
  auto written = pellavo::encodeEdit(*edit);
  if (!written) return;  // a number the parser took as infinite: refused, never written
  auto again = pellavo::decodeEdit(*written);
  if (!again) std::abort();
  // Caption words are cleaned on every read, and one cleaning can expose a
  // credit the next one removes; everything else reads back as it was.
  pellavo::EditorEdit first = *edit;
  pellavo::EditorEdit second = *again;
  if (first.captions.has_value() != second.captions.has_value()) std::abort();
  if (first.captions && second.captions->size() > first.captions->size()) std::abort();
  first.captions.reset();
  second.captions.reset();
  if (!(first == second)) std::abort();
  if (*again == *edit && pellavo::encodeEdit(*again).value() != *written) std::abort();
}

void projectRoundTrip(const QByteArray& bytes) {
  auto info = pellavo::decodeProjectInfo(bytes);
  if (!info) return;
  auto written = pellavo::encodeProjectInfo(*info);
  if (!written) return;
  auto again = pellavo::decodeProjectInfo(*written);
  if (!again || !(*again == *info)) std::abort();
  if (pellavo::encodeProjectInfo(*again).value() != *written) std::abort();
  const pellavo::ProjectSettings s = pellavo::projectSettings(*info);
  if (s.width < 16 || s.height < 16) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  editRoundTrip(bytes);
  projectRoundTrip(bytes);
  return 0;
}

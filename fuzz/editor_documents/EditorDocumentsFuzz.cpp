// `edit.json` and `proje.json` come from disk, written by this program, the
// shorts engine or anyone with the folder. Whatever the readers accept must
// write, read back equal, and write again to the same bytes. A legacy edit
// and a version-2 edit are replayed and upgraded as opening a recording does.

#include "editor/document/EditUpgrade.h"
#include "editor/document/EditV1.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "editor/model/ShortInfo.h"
#include "support/JsonFile.h"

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

// Three segments of a 60 s recording with one recorded moment each.
pellavo::EditorEdit legacyBase() {
  pellavo::EditorEdit e;
  for (int k = 0; k < 3; ++k) {
    pellavo::EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.segment = k;
    c.a = 20 * k;
    c.b = 20 * (k + 1);
    if (k > 0) c.transition = pellavo::EditorEdit::Transition{std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt};
    e.clips.push_back(c);
    pellavo::EditorEdit::MomentItem m;
    m.id = QStringLiteral("k%1").arg(k);
    m.moment = QStringLiteral("m");
    m.start = 20 * k + 1;
    m.recorded = k;
    e.moments.push_back(m);
  }
  return e;
}

void legacyMigration(const QByteArray& bytes) {
  auto legacy = pellavo::EditV1::decode(bytes);
  if (!legacy) return;
  const pellavo::EditorEdit e = pellavo::migrateEdit(*legacy, legacyBase(), {{0}, {20}, {40}}, 60);
  if (e.version != 3) std::abort();
  if (!e.clips.empty() && e.clips.front().transition) std::abort();
  for (const auto& m : e.moments)
    if (!m.id.startsWith(QLatin1Char('k')) && !m.id.startsWith(QLatin1Char('e'))) std::abort();
}

void upgrade(const QByteArray& bytes) {
  auto edit = pellavo::decodeEdit(bytes);
  if (!edit) return;
  const bool upgrades = edit->version <= 2;
  pellavo::upgradeFromV2(*edit);
  if (edit->version < 3) std::abort();
  if (!upgrades) return;
  for (const auto& o : edit->overlays)
    if (!o.clip) std::abort();
  for (const auto& t : edit->titles)
    if (!t.clip) std::abort();
  for (const auto& m : edit->moments)
    if (!m.recorded && !m.clip) std::abort();
}

}  // namespace

// `kisa.json`: a rewrite keeps every key the record does not know, and a
// record that reads strictly still does after it was written back.
void shortInfo(const QByteArray& bytes) {
  auto json = pellavo::decodeJson(bytes);
  if (!json || !json->isObject()) return;
  const QJsonObject read = json->toObject();
  const pellavo::ShortInfo info = pellavo::ShortInfo::fromJson(read);
  const QJsonObject written = info.toJson();
  const QJsonObject known = pellavo::ShortInfo().toJson();
  static const QStringList optional{"project", "showChat", "language", "silence", "keepCase", "post", "hashtags",
                                    "punchIn", "keywords", "captionPreset", "activity", "coldA", "coldB", "segments",
                                    "subjects", "seats", "score", "created"};
  for (auto it = read.begin(); it != read.end(); ++it)
    if (!known.contains(it.key()) && !optional.contains(it.key()) && written.value(it.key()) != it.value()) std::abort();
  if (pellavo::ShortInfo::decode(read) && !pellavo::ShortInfo::decode(written)) std::abort();
  for (const auto& keys : info.faceKeys) (void)pellavo::interpolatedFaceBox(keys, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  editRoundTrip(bytes);
  projectRoundTrip(bytes);
  legacyMigration(bytes);
  upgrade(bytes);
  shortInfo(bytes);
  return 0;
}

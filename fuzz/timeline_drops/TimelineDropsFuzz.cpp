// What another program drags onto the timeline: the same bytes as a plain
// text and as a file list. A text becomes an effect drop only when it is
// exactly a drag text our own panels write, and every file kept is local and
// one the timeline takes.

#include "editor/panels/EditorEffects.h"
#include "editor/panels/EditorKitItems.h"
#include "editor/timeline/TimelineDrops.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <variant>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EditorKitItems items = [] {
    EditorKitItems kits;
    kits.looks = [] { return std::vector<EditorKitItem>{{"kit:k1/warm", "Sıcak", {}, 0, {}}}; };
    kits.lenses = [] { return std::vector<EditorKitItem>{{"kit:k1/glass", "Cam", "eyeglasses", 0, {}}}; };
    kits.transitions = [] { return std::vector<EditorKitItem>{{"a", "A", {}, 0, 1.0}}; };
    return kits;
  }();
  static EditorEffects fx(items);
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QMimeData mime;
  mime.setData(QStringLiteral("text/plain"), bytes);
  mime.setData(QStringLiteral("text/uri-list"), bytes);
  const QString text = mime.text();
  if (const auto drop = readEffectDrop(mime, fx)) {
    QString written;
    if (const auto* t = std::get_if<EffectDrop::Title>(&drop->value)) written = "pellavo-title:" + toString(t->preset);
    else if (const auto* p = std::get_if<EffectDrop::Page>(&drop->value)) written = "pellavo-page:" + p->id;
    else if (const auto* tr = std::get_if<EffectDrop::Transition>(&drop->value)) written = tr->tile.payload();
    else if (const auto* m = std::get_if<EffectDrop::Moment>(&drop->value)) written = m->tile.payload();
    else written = std::get<EffectDrop::Look>(drop->value).tile.payload();
    if (written != text) std::abort();
  }
  for (const QString& path : readDroppedFiles(mime))
    if (path.isEmpty() || !acceptsDroppedFile(path)) std::abort();
  return 0;
}

// The project's own column (nothing selected), its output format, and the
// count shown when several items are selected.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/MenuPicker.h"
#include "editor/model/EditorUtilities.h"
#include "output/takes/TakeReader.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// The name is UTF-8, since some entries hold a middle dot, and sizeChoices decodes it with
// fromUtf8.
struct Preset {
  const char* name;
  int width, height;
};
// The menu lists the sizes in this order. Two entries of the same size would share one tag and
// could not be told apart by the picker.
constexpr Preset kOutputSizePresets[] = {
    {"2K · 16:9", 2560, 1440}, {"1080p · 16:9", 1920, 1080}, {"4K · 16:9", 3840, 2160}, {"16:10", 2560, 1600},
    {"4:3", 1920, 1440},       {"1:1", 1440, 1440},          {"9:16", 1080, 1920},       {"4:5", 1080, 1350},
};

// For reading only: a fraction is cut, not rounded, so 1919.6 reads 1919. The form that is parsed
// back comes from sizeTag, which uses a plain x instead of this sign.
QString sizeText(double w, double h) {
  return QString::number(int64_t(w)) + QStringLiteral("×") + QString::number(int64_t(h));
}

// Always counts 30 frames to the second, whatever the document's own rate, unlike the title and
// page sections, which pass doc_.fps().
QString tc30(double seconds) { return editorTimecode(seconds, 30); }

}  // namespace

// The column has two forms, chosen by whether the document has a reader. A recording shows its
// original length, output size and sources; another project gets the format and background pickers
// instead. Captions and media appear in both forms when there are some.
void InspectorSections::projectInspector(QVBoxLayout* column) {
  const bool recording = doc_.reader() != nullptr;
  const QString kind = recording ? localized("Kayıt") : localized("Proje");
  itemHeader(column, doc_.projectTitle(), kind);
  foldSection(column, kind, [this, recording](QVBoxLayout* c) {
    // The rows are handed a function instead of a finished text, so the value is read from the
    // document when the row asks for it.
    c->addWidget(infoRow(localized("Süre"), [this] { return tc30(doc_.duration()); }));
    if (recording) {
      c->addWidget(infoRow(localized("Asıl süre"), [this] { return tc30(doc_.length()); }));
      c->addWidget(infoRow(localized("Çıktı"), [this] { return sizeText(doc_.output().width(), doc_.output().height()); }));
    }
    c->addWidget(infoRow(localized("Klip"), [this] { return QString::number(doc_.timeline().clips.size()); }));
    c->addWidget(infoRow(localized("An"), [this] { return QString::number(doc_.timeline().momentClips.size()); }));
  });
  if (doc_.edit().captions && !doc_.edit().captions->empty()) captionSection(column);
  if (!recording) {
    projectFormatSection(column);
    foldSection(column, localized("Arka plan"), [this](QVBoxLayout* c) {
      // The empty tag stands for no background: projectBackgroundID returns it when none is set,
      // and setProjectBackground clears the background on receiving it.
      std::vector<MenuPicker::Option> options{{localized("Siyah"), QString()}};
      // The library's list is a function that may be unset; the menu then offers black alone.
      if (const auto& list = doc_.libraries().backgrounds)
        for (const EditorLibraries::BackgroundKit& item : list()) options.push_back({item.title, item.id});
      auto* picker = new MenuPicker(options, projectBackgroundID());
      picker->setObjectName(QStringLiteral("backgroundPicker"));
      connect(picker, &MenuPicker::chosen, this, [this](const QString& id) { setProjectBackground(id); });
      c->addWidget(picker);
    });
  }
  if (recording) {
    foldSection(column, localized("Kaynaklar"), [this](QVBoxLayout* c) {
      // The reader is used without a test because this section is added only when projectInspector
      // found one.
      const TakeFormat::Manifest& m = doc_.reader()->manifest();
      for (const auto& s : m.sources) {
        // The size comes from the first segment; later ones are not looked at. A source without
        // segments keeps its row with an empty value.
        const QString value = s.segments.empty() ? QString() : sizeText(s.segments[0].width, s.segments[0].height);
        c->addWidget(infoRow(s.name, [value] { return value; }));
      }
      for (const auto& a : m.audio) c->addWidget(infoRow(a.name, [] { return localized("ses"); }));
      if (m.sources.empty() && m.audio.empty())
        c->addWidget(note(localized("Bu kayıtta kaynaklar ayrı kaydedilmemiş."), 11.5));
    });
  }
  if (!doc_.edit().media.empty()) {
    foldSection(column, localized("Medya"), [this](QVBoxLayout* c) {
      for (const EditorEdit::MediaItem& m : doc_.edit().media) {
        QString value;
        // The order of the tests decides the text: an item with video counts as video even if it
        // is also marked as an image, and one with neither counts as sound. chopped(3) cuts the
        // last three characters of the timecode, so it depends on the form editorTimecode returns.
        if (m.hasVideo)
          value = sizeText(m.width, m.height) + QStringLiteral(" · ") + tc30(m.duration).chopped(3);
        else if (m.image.value_or(false))
          value = sizeText(m.width, m.height) + QStringLiteral(" · ") + localized("fotoğraf");
        else
          value = localized("ses");
        c->addWidget(infoRow(m.name, [value] { return value; }));
      }
    });
  }
}

QString InspectorSections::projectBackgroundID() const {
  const auto& b = doc_.edit().background;
  // A background without an item id also gives the empty tag, so the picker then stands on black.
  return b && b->itemID ? *b->itemID : QString();
}

// Builds a new background from the id alone and puts it in place of the old one, so no other
// setting of the earlier background is carried over.
void InspectorSections::setProjectBackground(const QString& id) {
  std::optional<Background> background;
  if (!id.isEmpty()) {
    Background b;
    b.kind = Background::Kind::animated;
    b.itemID = id;
    // The path is filled in from the library entry with the same id. If the library is unset or
    // has no such entry, the id is stored without a path.
    if (const auto& list = doc_.libraries().backgrounds)
      for (const EditorLibraries::BackgroundKit& item : list())
        if (item.id == id) {
          b.itemPath = item.documentPath;
          break;
        }
    background = b;
  }
  doc_.history().change([&](EditorEdit& e) { e.background = background; });
}

// ---- Output size and frame rate.

QString InspectorSections::sizeTag(double width, double height) {
  // The tag is what applySizeTag splits again: 1920 by 1080 becomes 1920x1080 and comes back as
  // two numbers. Both functions must change together.
  return QString::number(int64_t(width)) + QLatin1Char('x') + QString::number(int64_t(height));
}

// Lists the presets, then the video's size if it is no preset, then the current size if neither
// covers it. With 1000 by 1000 current and 1280 by 720 suggested there are ten rows; if both are
// 1280 by 720 there are nine. The picker thus has a row for the size in use, without doubles.
std::vector<InspectorSections::SizeChoice> InspectorSections::sizeChoices(QSizeF current, std::optional<QSizeF> suggestion) {
  std::vector<SizeChoice> rows;
  bool currentIsPreset = false, suggestionIsPreset = false;
  for (const Preset& p : kOutputSizePresets) {
    rows.push_back({QString::fromUtf8(p.name) + QStringLiteral(" · ") + sizeText(p.width, p.height),
                    sizeTag(p.width, p.height)});
    // The flags gather over the whole loop, so a match on an early preset is not lost when later
    // ones differ.
    currentIsPreset |= current == QSizeF(p.width, p.height);
    suggestionIsPreset |= suggestion && *suggestion == QSizeF(p.width, p.height);
  }
  if (suggestion && !suggestionIsPreset)
    rows.push_back({localized("Videonun boyu · %lld×%lld", int64_t(suggestion->width()), int64_t(suggestion->height())),
                    sizeTag(suggestion->width(), suggestion->height())});
  if (!currentIsPreset && (!suggestion || current != *suggestion))
    rows.push_back({sizeText(current.width(), current.height()), sizeTag(current.width(), current.height())});
  return rows;
}

// Looks at the first clip alone. An empty timeline, a clip without media or a media id that is not
// found gives no suggestion, and sizeChoices then leaves the row out.
std::optional<QSizeF> InspectorSections::mediaSizeSuggestion() const {
  const EditorEdit& e = doc_.edit();
  if (e.clips.empty() || !e.clips.front().media) return std::nullopt;
  const auto media = doc_.mediaItem(*e.clips.front().media);
  if (!media) return std::nullopt;
  // The suggestion is the size exportRenderSize makes of the media's own, so the two need not be
  // equal.
  const RenderSize size = exportRenderSize(media->width, media->height);
  return QSizeF(size.width, size.height);
}

// Pieces that are not numbers are dropped before the count, and the output changes only when
// exactly two remain. A tag such as 1920 or an empty one leaves the size as it was.
void InspectorSections::applySizeTag(const QString& tag) {
  std::vector<double> numbers;
  for (const QString& piece : tag.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double v = piece.toDouble(&ok);
    if (ok) numbers.push_back(v);
  }
  if (numbers.size() == 2) doc_.setOutputSize(numbers[0], numbers[1]);
}

void InspectorSections::projectFormatSection(QVBoxLayout* column) {
  foldSection(column, localized("Biçim"), [this](QVBoxLayout* c) {
    // The same current size goes into the choices and into the picker's tag, which is how the
    // picker finds its row. A pick travels back as a tag through applySizeTag to the document.
    const QSizeF current(doc_.output());
    std::vector<MenuPicker::Option> options;
    for (const SizeChoice& choice : sizeChoices(current, mediaSizeSuggestion())) options.push_back({choice.text, choice.tag});
    auto* picker = new MenuPicker(options, sizeTag(current.width(), current.height()));
    picker->setObjectName(QStringLiteral("sizePicker"));
    connect(picker, &MenuPicker::chosen, this, [this](const QString& tag) { applySizeTag(tag); });
    c->addWidget(picker);
    c->addWidget(infoRow(localized("Kare hızı"), [this] { return QString::number(int64_t(doc_.fps())) + QStringLiteral(" fps"); }));
  });
}

// ---- Several items.

void InspectorSections::multiSelectionHeader(QVBoxLayout* column) {
  // The count is cast to match the %lld in the format text.
  itemHeader(column, localized("%lld öğe seçili", int64_t(doc_.selection().size())), localized("Seçim"));
}

}  // namespace pellavo

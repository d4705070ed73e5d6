// Motion keys of a clip, the looks and lenses laid on a host, and a look or
// lens item selected by itself.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorSections.h"
#include "editor/model/EditorUtilities.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/Palette.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/StudioSlider.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// The story start and end of a key host; none when it has no row.
std::optional<std::pair<double, double>> hostSpan(const EditorDocument& doc, const MotionHost& host) {
  // A clip host is matched by its own id among the story's clips, any other kind by the item id of
  // its attached overlay row. Both give seconds on the story, which lets the caller turn key times
  // counted from the host's start into playhead times.
  if (host.kind == MotionHost::Kind::clip) {
    for (const EditorClip& c : doc.timeline().clips)
      if (c.id == host.id) return std::pair{c.ds, c.de};
  } else {
    for (const EditorAttached& a : doc.timeline().overlayClips)
      if (a.item == host.id) return std::pair{a.start, a.end};
  }
  return std::nullopt;
}

// An empty title draws the symbol alone, centred; otherwise symbol and title are drawn side by
// side. The painter works from its own copy of the title, so a later setText would not change what
// is drawn.
PaintedButton* symbolButton(const QString& symbol, const QString& title, QSize size) {
  auto* b = new PaintedButton(
      [symbol, title](QPainter& painter, const QRectF& box, const PaintedButton& self) {
        const Appearance a = appearanceOf(&self);
        paintControlFace(painter, box, a, self.hoverAmount(), 7);
        const QColor ink = self.isEnabled() ? Palette::primary(a) : Palette::tertiary(a);
        if (title.isEmpty()) {
          gfx::drawSymbol(painter, QRectF(box.center().x() - 6, box.center().y() - 6, 12, 12), symbol, ink,
                          gfx::UiWeight::semibold);
          return;
        }
        const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
        const double textW = QFontMetricsF(font).horizontalAdvance(title);
        // Symbol (11), gap (6) and text are centred as one group: a text 43 wide makes 60 in all,
        // so the symbol starts 30 left of the centre and the text 17 further on.
        const double left = box.center().x() - (11 + 6 + textW) / 2;
        gfx::drawSymbol(painter, QRectF(left, box.center().y() - 5.5, 11, 11), symbol, ink, gfx::UiWeight::semibold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(left + 17, box.top(), textW + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
      },
      size);
  b->setText(title);
  return b;
}

// Falls back to the effect's id when the library gives no lookup, does not know the effect, or
// knows it without a title, so the row is not left blank in those cases.
QString lookTitle(const EditorEdit::LookItem& look, const EditorLibraries& libraries) {
  const auto& lookup = look.kind == EditorEdit::LookItem::Kind::lens ? libraries.lens : libraries.look;
  if (lookup)
    if (const auto facts = lookup(look.effect); facts && !facts->title.isEmpty()) return facts->title;
  return look.effect;
}

}  // namespace

void InspectorSections::seekToKey(std::optional<double> time) {
  if (time) doc_.setPlayhead(*time);
}

// The key at the playhead and its neighbours are worked out while the fold's content is built, and
// the buttons keep those results. They hold only for that playhead, which is why the content calls
// followPlayhead first.
void InspectorSections::keyframeSection(QVBoxLayout* column, const MotionHost& host) {
  foldSection(column, localized("Anahtar kareler"), [this, host](QVBoxLayout* c) {
    followPlayhead();
    // Half a frame is the tolerance for being on a key: at 25 fps that is 0.02 s. The same value
    // bounds the search for neighbours, so a key under the playhead is not offered as its own
    // previous or next.
    const double h = 0.5 / doc_.fps();
    const auto span = hostSpan(doc_, host);
    std::vector<double> times;
    const auto keys = doc_.hostKeys(host);
    // Keys are stored from the host's start: a key at 1.5 in a host starting at 4 lies at 5.5 on
    // the story. Without a span the list stays empty, so both arrows are disabled and the hint is
    // shown instead of the count.
    if (span)
      for (const EditorEdit::MotionKey& k : keys) times.push_back(k.t + span->first);
    const double playhead = doc_.playhead();
    std::optional<double> local;
    // The playhead is held inside the host: with a host from 4 to 10, a playhead at 12 gives 6 and
    // one at 1 gives 0. Outside the host, a key on the nearer end therefore counts as the current
    // one.
    if (span) local = std::min(std::max(playhead - span->first, 0.0), span->second - span->first);
    bool onKey = false;
    if (local)
      for (const EditorEdit::MotionKey& k : keys) onKey |= std::abs(k.t - *local) <= h;
    // Both searches need the times in ascending order: the first keeps the last key before the
    // playhead, the second stops at the first key after it. Keys at 2, 5 and 9 with the playhead
    // at 5 give 2 and 9.
    std::optional<double> previous, next;
    for (double t : times)
      if (t < playhead - h) previous = t;
    for (double t : times)
      if (t > playhead + h) {
        next = t;
        break;
      }

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* back = symbolButton(gfx::symbol("chevron.left"), {}, QSize(32, 28));
    back->setObjectName(QStringLiteral("previousKey"));
    back->setToolTip(localized("Önceki anahtar kare"));
    back->setEnabled(previous.has_value());
    connect(back, &QAbstractButton::clicked, this, [this, previous] { seekToKey(previous); });
    // onKey only picks the symbol and the wording. The click passes just the host, so adding or
    // removing is decided by the operation at that moment.
    auto* toggle = symbolButton(onKey ? gfx::symbol("diamond.fill") : gfx::symbol("diamond"),
                                onKey ? localized("Kaldır") : localized("Ekle"), QSize(80, 28));
    toggle->setObjectName(QStringLiteral("toggleKey"));
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(toggle, &QAbstractButton::clicked, this, [this, host] { doc_.operations().toggleKey(host); });
    auto* forward = symbolButton(gfx::symbol("chevron.right"), {}, QSize(32, 28));
    forward->setObjectName(QStringLiteral("nextKey"));
    forward->setToolTip(localized("Sonraki anahtar kare"));
    forward->setEnabled(next.has_value());
    connect(forward, &QAbstractButton::clicked, this, [this, next] { seekToKey(next); });
    row->addWidget(back);
    row->addWidget(toggle, 1);
    row->addWidget(forward);
    c->addLayout(row);

    if (!times.empty()) {
      auto* count = new QHBoxLayout;
      QLabel* n = new TintLabel(localized("%lld anahtar kare", int64_t(times.size())), 11, TintLabel::secondary());
      n->setObjectName(QStringLiteral("keyCount"));
      count->addWidget(n);
      count->addStretch(1);
      const QString title = localized("Tümünü Kaldır");
      // The width is measured with the same font the painter sets; change both together or the
      // title may no longer fit its box.
      auto* all = new PaintedButton(
          [title](QPainter& painter, const QRectF& box, const PaintedButton& self) {
            painter.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
            painter.setPen(secondaryTone(&self));
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, title);
          },
          QSize(int(QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::medium)).horizontalAdvance(title)) + 4, 18));
      all->setObjectName(QStringLiteral("clearKeys"));
      connect(all, &QAbstractButton::clicked, this, [this, host] { doc_.operations().clearKeys(host); });
      count->addWidget(all);
      c->addLayout(count);
    } else {
      c->addWidget(note(localized("Bir anahtar kare ekle, oynatma çizgisini ilerlet ve kadrajı değiştir: aradaki hareket "
                                  "kendiliğinden oluşur."),
                        11));
    }
  });
}

// The slider's 0 to 100 is stored as a fraction, so 35 becomes 0.35. The look's id is part of the
// coalescing key, which keeps the drags of two looks apart.
void InspectorSections::setLookAmount(const QUuid& look, double percent) {
  doc_.history().coalesce(QStringLiteral("look-") + look.toString(QUuid::WithoutBraces).toUpper(),
                          [&] { doc_.operations().setLookAmount(look, percent / 100); });
}

void InspectorSections::lookList(QVBoxLayout* column, const LookHost& host) {
  const std::vector<EditorEdit::LookItem> looks = doc_.lookClips(host);
  if (looks.empty()) {
    column->addWidget(note(localized("Efektler'den bir görünümü ya da merceği bu klibin üstüne sürükle; ya da klip "
                                     "seçiliyken ona tıkla."),
                           11));
    return;
  }
  for (const EditorEdit::LookItem& look : looks) {
    // The callbacks outlive this loop and its list, so they capture the id and look the item up
    // again rather than refer to `look`.
    const QUuid id = look.id;
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* symbol = new QLabel;
    symbol->setFixedSize(16, 16);
    // 32 pixels at a ratio of 2 make a 16 by 16 picture, the size of the label. The drawing below
    // uses those logical units, so a 12 wide symbol at 2 is centred.
    QPixmap pix(32, 32);
    pix.setDevicePixelRatio(2);
    pix.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished with the pixmap before the
      // label is given it.
      QPainter painter(&pix);
      painter.setRenderHint(QPainter::Antialiasing);
      gfx::drawSymbol(painter, QRectF(2, 2, 12, 12),
                      look.kind == EditorEdit::LookItem::Kind::lens ? gfx::symbol("face.smiling")
                                                                    : gfx::symbol("camera.filters"),
                      Palette::secondary(p_.appearance));
    }
    symbol->setPixmap(pix);
    head->addWidget(symbol);
    QLabel* title = new TintLabel(lookTitle(look, doc_.libraries()), 12, TintLabel::primary());
    title->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
    title->setObjectName(QStringLiteral("lookTitle"));
    head->addWidget(title, 1);
    head->addSpacing(6);
    auto* remove = removeButton();
    remove->setObjectName(QStringLiteral("removeLook"));
    remove->setToolTip(localized("Kaldır"));
    connect(remove, &QAbstractButton::clicked, this, [this, id] { doc_.operations().removeLook(id); });
    head->addWidget(remove);
    column->addLayout(head);
    // The amount is read from the document each time, so the row follows a drag; a look that is
    // gone reads as 0.
    column->addWidget(sliderRow(
        localized("Yoğunluk"),
        [this, id] {
          const auto l = doc_.lookItem(id);
          return l ? 100 * l->amount : 0.0;
        },
        [](double v) { return localized("%%%.0f", v); }, 0, 100, 1, [this, id](double v) { setLookAmount(id, v); }));
  }
}

// Nothing is built unless both the item and its timeline row exist. They are copied for the folds,
// whose content may use them after the parameters are gone.
void InspectorSections::lookSection(QVBoxLayout* column, const std::optional<EditorEdit::LookItem>& look,
                                  const std::optional<EditorLookClip>& row, const QUuid& id) {
  if (!look || !row) return;
  const bool lens = look->kind == EditorEdit::LookItem::Kind::lens;
  itemHeader(column, row->title, lens ? localized("Mercek") : localized("Görünüm@@tür"));
  const EditorLookClip r = *row;
  const EditorEdit::LookItem item = *look;
  foldSection(column, localized("Uygulandığı klip"), [this, r, item](QVBoxLayout* c) {
    // An overlay named by the look wins and shows its media's name. Otherwise the row's clip index
    // is used, after a range check because it may be negative or past the end. If neither gives a
    // name, the row stays empty.
    QString host;
    const auto overlay = item.overlay ? doc_.overlayItem(*item.overlay) : std::nullopt;
    if (overlay) {
      const auto media = doc_.mediaItem(overlay->media);
      host = media ? media->name : QString();
    } else if (r.clip >= 0 && size_t(r.clip) < doc_.timeline().clips.size()) {
      host = doc_.sourceTitle(doc_.timeline().clips[size_t(r.clip)]);
    }
    c->addWidget(infoRow(localized("Klip"), [host] { return host; }));
    c->addWidget(infoRow(localized("Başlangıç"), [r] { return editorTimecode(r.start, 30); }));
    c->addWidget(infoRow(localized("Süre"), [r] { return editorTimecode(r.end - r.start, 30); }));
  });
  foldSection(column, localized("Yoğunluk"), [this, id](QVBoxLayout* c) {
    c->addWidget(sliderRow(
        localized("Yoğunluk"),
        [this, id] {
          const auto l = doc_.lookItem(id);
          return l ? 100 * l->amount : 0.0;
        },
        [](double v) { return localized("%%%.0f", v); }, 0, 100, 1, [this, id](double v) { setLookAmount(id, v); }));
  });
  // The button stands outside the folds, so the look can be removed even when both are shut.
  auto* box = new QVBoxLayout;
  box->setContentsMargins(14, 10, 14, 10);
  box->addWidget(choiceButton(lens ? localized("Merceği Kaldır") : localized("Görünümü Kaldır"), true,
                              [this, id] { doc_.operations().removeLook(id); }));
  column->addLayout(box);
}

}  // namespace pellavo

/*
 * Builds the contents of the review window from one submission: a header with the cover and a line
 * of facts, and a column with the release notes, the automatic checks and the items to try. Both
 * builders read the records once and keep no link to them, so a changed submission, live state or
 * problem shows only when they are called again. The small widgets choose their colours as they
 * paint. Clicks leave through the `tryItem` callback, and the cover alone fetches something,
 * filling itself in when its picture arrives.
 */
#include "store/review/views/ReviewParts.h"

#include "platform/gfx/Symbols.h"
#include "store/marketplace/views/DraftCards.h"
#include "store/review/views/ReviewWindow.h"
#include "store/views/KitCaptions.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/SmallPill.h"
#include "support/Localized.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo {

using gfx::uiFont;
using gfx::UiWeight;

namespace review_view {

Text::Text(const QString& text, double px, UiWeight weight, Tone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
  // Inside a button a label would take the button's text role.
  setForegroundRole(QPalette::WindowText);
  setFont(uiFont(px, weight));
  // Titles, notes and check texts come from the submission. As plain text, "<b>x</b>" is shown as
  // typed, where a label would otherwise guess that it is markup.
  setTextFormat(Qt::PlainText);
}

// The colour is worked out from the tone and the current appearance at each paint, not fixed in
// the constructor. It goes into the WindowText role, the one the constructor chose, before the
// label draws itself.
void Text::paintEvent(QPaintEvent* e) {
  const Appearance a = appearanceOf(this);
  QColor c = Palette::primary(a);
  switch (tone_) {
    case Tone::primary: break;
    case Tone::secondary: c = Palette::secondary(a); break;
    case Tone::tertiary: c = Palette::primary(a, 0.3); break;
    case Tone::amber: c = Palette::warning.in(a); break;
    case Tone::green: c = Palette::success.in(a); break;
  }
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
  QLabel::paintEvent(e);
}

void Fill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_.of(this));
}

// Only the thickness is fixed; the length is left to the layout.
Line::Line(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) setFixedHeight(1);
  else setFixedWidth(1);
}

void Line::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::hairline.of(this));
}

Dot::Dot(AdaptiveColor color, double size, QWidget* parent) : QWidget(parent), color_(color), size_(size) {
  // Rounded up so that a fractional size is not cut off: 6.5 gives a widget of 7 by 7, with the
  // circle still drawn 6.5 wide.
  setFixedSize(int(std::ceil(size_)), int(std::ceil(size_)));
}

void Dot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_.of(this));
  p.drawEllipse(QRectF(0, 0, size_, size_));
}

// Pixel sizes of a font are whole numbers, so the header's 11.5 becomes 12.
QFont monoFont(double px) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(int(std::lround(px * 1.0)));
  return f;
}

// The application's locale decides the capitals: in Turkish "i" becomes "İ", so "Gönderim" reads
// "GÖNDERİM", which a plain toUpper() would get wrong.
QString sectionTitle(const QString& title) { return appLocale().toUpper(title); }

namespace {

// A place in the queue is shown for these two states alone; any other status, an unknown one
// included, counts as decided.
bool undecided(const QString& status) {
  return status == QLatin1String("waiting") || status == QLatin1String("in_review");
}

// Adding `content` to the layout makes it a child of the new box, whatever parent it was made
// with. The box has no margin below: the gap comes from the top margin of the next section, and
// after the last one from the column itself.
QWidget* section(const QString& title, QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(18, 16, 18, 0);
  column->setSpacing(8);
  auto* heading = new Text(sectionTitle(title), 10.5, UiWeight::semibold, Tone::secondary, box);
  QFont f = heading->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  heading->setFont(f);
  heading->setObjectName(QStringLiteral("reviewSectionTitle"));
  column->addWidget(heading);
  column->addWidget(content);
  return box;
}

QWidget* fieldRow(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  auto* l = new Text(label, 11.5, UiWeight::medium, Tone::secondary, row);
  // The fixed width lines up the values of all the rows, whatever the length of their labels.
  l->setFixedWidth(78);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  h->addWidget(l, 0, Qt::AlignTop);
  auto* v = new Text(value, 12.5, UiWeight::regular, Tone::primary, row);
  // Release notes can be long, so the value wraps, and the label beside it stays at the top.
  v->setWordWrap(true);
  h->addWidget(v, 1);
  return row;
}

// The item's picture on the dark tile, filling it.
class Thumb : public QWidget {
 public:
  Thumb(QImage picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) { setFixedSize(88, 50); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    p.setClipPath(clip);
    // An item without a picture gets the shared placeholder, still within the rounded clip.
    if (picture_.isNull()) {
      paintMissingPicture(p, rect(), appearanceOf(this));
      return;
    }
    p.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f));
    // The picture covers the tile and what sticks out is clipped. A square of 100 by 100 is scaled
    // to 88 by 88 and drawn from y = (50 - 88) / 2 = -19, so 19 pixels are lost at the top and at
    // the bottom.
    const QSizeF s = QSizeF(picture_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), picture_);
  }

 private:
  QImage picture_;
};

// One item with its picture, caption and try button. `live` is read once, when the row is built,
// so going on air disables the button only after the rows are made again.
QWidget* itemRow(const KitKinds& kinds, const KitLibrary::Scene& scene, bool live,
                 const std::function<void(const KitLibrary::Scene&)>& tryItem, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("reviewItem"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 5, 0, 5);
  h->setSpacing(11);
  h->addWidget(new Thumb(draft::itemPicture(scene), row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new Text(scene.item.title, 12.5, UiWeight::semibold, Tone::primary, row));
  KitCaptionInput in = KitCaptionInput::ofType(scene.item.type);
  in.typeNamed = false;
  // `on` may be absent, and the caption then gets an empty list.
  in.events = scene.item.on.value_or(QStringList{});
  in.cameras = scene.item.cameras;
  in.screens = scene.item.screens;
  auto* caption = new Text(kitKindCaption(kinds, in), 11, UiWeight::regular, Tone::secondary, row);
  caption->setObjectName(QStringLiteral("reviewItemCaption"));
  texts->addWidget(caption);
  h->addLayout(texts, 1);
  h->addSpacing(8);
  // Only a moment is played; an item of any other type gets the wording and the icon for opening
  // in the editor.
  const bool moment = scene.item.type == QLatin1String("moment");
  auto* pill = new SmallPill(moment ? localized("Oynat") : localized("Düzenleyicide Aç"),
                             moment ? gfx::symbol("play.fill") : gfx::symbol("rectangle.on.rectangle"), false, row);
  pill->setToolTip(moment ? localized("Anı önizlemede oynatır (yayındayken kapalı).")
                          : localized("Sahneyi kaydetmeden ekler ve düzenleyicide açar; pencere kapanınca kaldırılır."));
  // A moment would be seen in the broadcast, so it cannot be tried while live. ReviewCenter
  // refuses it as well, which covers a row built before going live.
  pill->setEnabled(!(moment && live));
  // The callback and the item are copied, because both references may be gone by the time of a
  // click. With the row as context, the connection ends when the row is deleted.
  QObject::connect(pill, &QAbstractButton::clicked, row, [tryItem, scene] {
    // Calling an empty std::function would throw.
    if (tryItem) tryItem(scene);
  });
  h->addWidget(pill);
  return row;
}

}  // namespace

QWidget* makeHeader(const ReviewCenter::Submission& s, const StorePictureLoader& pictures, QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("reviewHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(14);
  // The first item alone decides how the cover is treated. The empty check has to come first,
  // since front() needs at least one element.
  const bool moment = !s.contents.empty() && (s.contents.front().type == QLatin1String("moment") ||
                                              s.contents.front().type == QLatin1String("transition"));
  auto* cover = new ReviewCover(s.cover, moment, pictures, header);
  cover->setFixedSize(120, 68);
  row->addWidget(cover);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title = new Text(s.title, 17, UiWeight::semibold, Tone::primary, header);
  title->setObjectName(QStringLiteral("reviewTitle"));
  titleRow->addWidget(title);
  auto* version = new Text(s.version, 11.5, UiWeight::regular, Tone::secondary, header);
  // Replaces the font the constructor set, so the version stands in fixed-width digits.
  version->setFont(monoFont(11.5));
  titleRow->addWidget(version);
  if (s.liveVersion)
    titleRow->addWidget(new Text(localized("yayında %@", *s.liveVersion), 11,
                                 UiWeight::regular, Tone::secondary, header));
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  auto* meta = new QWidget(header);
  meta->setObjectName(QStringLiteral("reviewMeta"));
  auto* metaRow = new QHBoxLayout(meta);
  metaRow->setContentsMargins(0, 0, 0, 0);
  metaRow->setSpacing(6);
  // The pieces appear in the order of the calls, separators included, so a conditional piece has
  // to bring its own dot if it needs one.
  const auto add = [&](const QString& text, Tone tone, double px = 11.5, UiWeight w = UiWeight::regular) {
    metaRow->addWidget(new Text(text, px, w, tone, meta));
  };
  add(storeKindLabel(s.kind), Tone::secondary);
  add(QStringLiteral("·"), Tone::secondary);
  QString developer;
  // The name if there is one, otherwise the e-mail, otherwise nothing. An empty piece is still
  // added, so the dots around it stay where they are.
  if (s.developer) developer = !s.developer->name.isEmpty() ? s.developer->name : s.developer->email.value_or(QString());
  add(developer, Tone::secondary);
  // A missing trust value compares unequal to the text, so it needs no check of its own.
  if (s.developer && s.developer->trust == QStringLiteral("trusted"))
    add(localized("güvenilir"), Tone::green, 10.5, UiWeight::medium);
  add(QStringLiteral("·"), Tone::secondary);
  // Decimal units with one decimal place: 1500 bytes read as 1.5 kB, with the decimal sign of the
  // application's language.
  add(QLocale(appLocale()).formattedDataSize(s.bytes, 1, QLocale::DataSizeSIFormat), Tone::secondary);
  if (s.queue && undecided(s.status)) {
    add(QStringLiteral("·"), Tone::secondary);
    add(localized("kuyrukta %lld.", int64_t(*s.queue)), Tone::secondary);
  }
  metaRow->addStretch(1);
  texts->addWidget(meta);
  row->addLayout(texts, 1);
  return header;
}

// The column is returned without a parent, so the caller has to place it in a layout or scroll
// area that takes it over. The sections for checks and items are always there, even with nothing
// to list.
QWidget* makeSections(const KitKinds& kinds, const ReviewCenter::Submission& s,
                      const std::optional<KitLibrary::Package>& package, const std::optional<QString>& problem, bool live,
                      std::function<void(const KitLibrary::Scene&)> tryItem) {
  auto* column = new QWidget;
  column->setAutoFillBackground(false);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 16);
  stack->setSpacing(0);
  // The release notes or the summary bring up this section; tags are an addition to it and do not
  // open it alone.
  if (!s.releaseNotes.isEmpty() || !s.summary.isEmpty()) {
    auto* content = new QWidget(column);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    if (!s.releaseNotes.isEmpty()) rows->addWidget(fieldRow(localized("Yenilikler"), s.releaseNotes, content));
    if (!s.summary.isEmpty()) rows->addWidget(fieldRow(localized("Açıklama"), s.summary, content));
    if (!s.tags.isEmpty()) rows->addWidget(fieldRow(localized("Etiketler"), s.tags.join(QStringLiteral(", ")), content));
    stack->addWidget(section(localized("Gönderim"), content, column));
  }
  {
    auto* content = new QWidget(column);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const ReviewCenter::Check& check : s.checks) {
      auto* row = new QWidget(content);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 3, 0, 3);
      h->setSpacing(9);
      // The starting values serve every level other than "pass" and "warn", so a new word from the
      // service still gets an icon.
      QString symbol = gfx::symbol("info.circle");
      Tone tone = Tone::secondary;
      if (check.level == QLatin1String("pass")) {
        symbol = gfx::symbol("checkmark.circle.fill");
        tone = Tone::green;
      } else if (check.level == QLatin1String("warn")) {
        symbol = gfx::symbol("exclamationmark.triangle.fill");
        tone = Tone::amber;
      }
      auto* icon = new Text(QString(), 11.5, UiWeight::regular, tone, row);
      icon->setFixedSize(15, 15);
      // The colour is drawn into the picture, so it is the appearance at building time that
      // counts, unlike for the texts, which look it up as they paint.
      const QColor colour = tone == Tone::green   ? Palette::success.in(StudioAppearance::shared().appearance())
                            : tone == Tone::amber ? Palette::warning.in(StudioAppearance::shared().appearance())
                                                  : QColor(140, 140, 140);
      // 30 real pixels at a ratio of 2 make 15 by 15 in the painter's units, which fits the label
      // and stays sharp on dense screens.
      QPixmap pm(30, 30);
      pm.setDevicePixelRatio(2);
      // A new pixmap has undefined contents, so it is cleared before the symbol goes on top.
      pm.fill(Qt::transparent);
      {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        gfx::drawSymbol(p, QRectF(0, 0, 15, 15), symbol, colour);
      }
      icon->setPixmap(pm);
      h->addWidget(icon, 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      texts->addWidget(new Text(check.title, 12.5, UiWeight::medium, Tone::primary, row));
      if (check.detail) {
        auto* d = new Text(*check.detail, 11.5, UiWeight::regular, Tone::secondary, row);
        d->setWordWrap(true);
        texts->addWidget(d);
      }
      h->addLayout(texts, 1);
      rows->addWidget(row);
    }
    stack->addWidget(section(localized("Otomatik denetimler"), content, column));
  }
  {
    auto* content = new QWidget(column);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Without an opened package there is nothing to try, so one line takes the place of the rows.
    // The submission's texts and checks above it can still be read.
    if (!package) {
      rows->addWidget(new Text(localized("Paket açılamadı."), 12, UiWeight::regular, Tone::secondary, content));
    } else {
      for (const KitLibrary::Scene& scene : package->scenes)
        rows->addWidget(itemRow(kinds, scene, live, tryItem, content));
    }
    // Placed below the items in either case, so the reason for a refused try or decision stands
    // near the buttons.
    if (problem) {
      auto* line = new Text(*problem, 11.5, UiWeight::regular, Tone::amber, content);
      line->setObjectName(QStringLiteral("reviewProblem"));
      line->setWordWrap(true);
      line->setContentsMargins(0, 4, 0, 0);
      rows->addWidget(line);
    }
    stack->addWidget(section(localized("Öğeleri dene"), content, column));
  }
  // Takes up the spare height, so that short contents stay at the top instead of being spread out.
  stack->addStretch(1);
  return column;
}

}  // namespace review_view

// --- Cover

ReviewCover::ReviewCover(QString address, bool moment, StorePictureLoader pictures, QWidget* parent)
    : QWidget(parent), address_(std::move(address)), moment_(moment), pictures_(std::move(pictures)) {
  // Loading starts right after this and its task is not kept: the coroutine runs by itself, and
  // until it is done the placeholder is painted.
  setObjectName(QStringLiteral("reviewCover"));
  (void)load();
}

QCoro::Task<> ReviewCover::load() {
  // Without a loader the cover simply keeps its placeholder.
  if (!pictures_) co_return;
  // The guard turns null when the widget is deleted, which can happen during the wait, since a
  // header may be thrown away before its picture comes.
  QPointer<ReviewCover> self(this);
  // A copy: the window may be gone before the picture answers.
  const StorePictureLoader loader = pictures_;
  const auto loaded = co_await loader(address_, moment_, false, 800);
  // Nothing of the widget may be touched before this check; past it the pointer holds, as there is
  // no further wait.
  if (!self) co_return;
  // A failed load leaves a null image, which the painting treats just like one that has not
  // arrived.
  self->image_ = loaded.value_or(QImage());
  self->update();
}

void ReviewCover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 8, 8);
  p.setClipPath(clip);
  if (image_.isNull()) {
    paintMissingPicture(p, rect(), appearanceOf(this));
  } else {
    p.fillRect(rect(), QColor::fromRgbF(0.09f, 0.09f, 0.09f));
    // Scaled to cover, as in the item rows: 1600 by 900 in the header's 120 by 68 becomes about
    // 120.9 by 68, and not quite half a pixel is lost on either side.
    const QSizeF s = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), image_);
  }
  // The clip follows the outer edge, so it is lifted before the outline is drawn; otherwise it
  // would eat into the line at the corners.
  p.setClipping(false);
  p.setPen(QPen(Palette::primary(appearanceOf(this), 0.09), 1));
  p.setBrush(Qt::NoBrush);
  // A pen one pixel wide is centred on its path. Moved in by half a pixel, the line fills the
  // outermost row of pixels instead of lying half outside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace pellavo

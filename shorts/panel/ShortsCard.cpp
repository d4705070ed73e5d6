// The candidate card: what the engine knows about the selected candidate
// (kind, length, title, opening text, score and sub-scores, reason, cold
// open, caption style, what is said, share text), the like and dislike
// buttons, and the making bar under it.

#include "shorts/panel/ShortsResults.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "support/Localized.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::shorts {

namespace {

using Preset = EditorEdit::CaptionStyle::Preset;

// Both strings are source texts: name is drawn beside the pips and hint becomes that row's
// tooltip, each passed through localized() at the moment it is shown.
struct SubScore {
  const char* name;
  const char* hint;
};
// The order is a contract. Entry i labels the candidate's sub-score i and sits in row(i), so
// moving an entry here without moving the scores would put a name beside the wrong pips.
constexpr SubScore kSubScores[4] = {
    {"Kanca", "İlk saniyeler kaydıran birini durduruyor mu"},
    {"Kendi başına", "Videonun gerisi olmadan anlaşılıyor mu"},
    {"Sonuç", "Sözünü bağlayıp bir sonuca varıyor mu"},
    {"Değer", "Faydalı, komik, şaşırtıcı ya da duygusal mı"},
};

// The score ring and the four sub-scores as pips, or the plain note when the
// candidate has no four of them.
class ScoreBlock final : public QWidget {
 public:
  ScoreBlock(const ShortFinder::Candidate& c, const PanelTones& p, QWidget* parent)
      : QWidget(parent), score_(c.score), p_(p) {
    // Any count other than four leaves subs_ empty. Both event() and paintEvent() test for empty
    // before they index 0 to 3, so this check is what keeps those accesses in range.
    if (c.subscores && c.subscores->size() == 4) subs_ = *c.subscores;
    setObjectName(QStringLiteral("scoreBlock"));
    setFixedHeight(62 + 28);
    setMouseTracking(true);
  }
  QRectF ring() const { return QRectF(14, 14, 62, 62); }
  // The rows are centred on the ring's middle at y = 45. Four rows of 14 with three gaps of 7 make
  // 77, so the first starts at 45 - 38.5 = 6.5 and the others follow 21 apart, at 27.5, 48.5 and
  // 69.5. They begin 18 to the right of the ring and end 14 before the edge.
  QRectF row(int i) const { return QRectF(14 + 62 + 18, 14 + 62.0 / 2 - (4 * 14 + 3 * 7) / 2.0 + i * 21, width() - 14 - 62 - 18 - 14, 14); }

 protected:
  // One widget holds five hint areas, so the tooltip is picked here from the mouse position
  // instead of being set once with setToolTip(). Painting uses the same ring() and row()
  // rectangles, so the hints stay on what is drawn.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* h = static_cast<QHelpEvent*>(e);
    QString text;
    if (ring().contains(h->pos())) text = localized("Puan (0–99): bir tahmin, izlenme sözü değil");
    for (int i = 0; i < 4 && !subs_.empty(); ++i)
      if (row(i).contains(h->pos())) text = localized(kSubScores[i].hint);
    // Between the areas text stays empty, and a tip still up from a neighbouring row has to be
    // taken down.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(h->globalPos(), text, this);
    return true;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(bg, shade(p_, 0.045, 0.035));
    // Half of the 4 wide pen falls outside the path it follows, so the circle is pulled in by 2 to
    // keep the stroke within ring().
    const QRectF ringBox = ring().adjusted(2, 2, -2, -2);
    QPen track(faintColor(p_), 4, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(ringBox);
    // Only the arc is clamped: a score of 120 draws as 99, which is 0.99 of the circle, while the
    // number in the middle prints score_ as it came. At 0 or below no arc is drawn, since the
    // round cap would still leave a dot.
    const double f = std::min(std::max(score_, 0), 99) / 100.0;
    if (f > 0) {
      QPen arc(p_.dark() ? QColor(Qt::white) : QColor(Qt::black), 4, Qt::SolidLine, Qt::RoundCap);
      p.setPen(arc);
      // Qt counts arc angles in sixteenths of a degree, with positive running counterclockwise. A
      // score of 50 gives 0.5 * 360 * 16 = 2880, passed as -2880 for half a turn.
      p.drawArc(ringBox, 90 * 16, -int(std::lround(f * 360 * 16)));  // from the top, clockwise
    }
    p.setFont(gfx::uiFont(21, gfx::UiWeight::semibold));
    p.setPen(inkColor(p_));
    gfx::drawDigitText(p, ring(), Qt::AlignCenter, QString::number(score_));
    if (subs_.empty()) {
      p.setFont(gfx::uiFont(12));
      p.setPen(secondaryColor(p_));
      const QRectF box(ring().right() + 18, 14, width() - ring().right() - 18 - 14, 62);
      p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, localized("Puan konuşma ve ses sinyallerinden."));
      return;
    }
    for (int i = 0; i < 4; ++i) {
      const QRectF r = row(i);
      p.setFont(gfx::uiFont(11));
      p.setPen(secondaryColor(p_));
      // Five pips of 11 with four gaps of 3 take 67 at the right end of the row. The name gets
      // what is left, less 10 of air.
      const double pips = 5 * 11 + 4 * 3;
      p.drawText(QRectF(r.left(), r.top(), r.width() - pips - 10, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 localized(kSubScores[i].name));
      for (int j = 0; j < 5; ++j) {
        QPainterPath pip;
        pip.addRoundedRect(QRectF(r.right() - pips + j * 14, r.center().y() - 2, 11, 4), 2, 2);
        // Pip j is filled while j is below the score, so a 3 fills pips 0, 1 and 2. Zero or less
        // fills none, and 5 or more fills them all without a clamp.
        p.fillPath(pip, j < subs_[size_t(i)] ? shade(p_, 0.88, 0.88) : faintColor(p_));
      }
    }
  }

 private:
  int score_;
  std::vector<int> subs_;
  PanelTones p_;
};

// One caption style: a dark swatch with the candidate's picture and a sample
// caption in that style, and its name.
class PresetTile final : public QAbstractButton {
 public:
  // The look is fixed at construction: selected_ has no setter, so a new choice shows only when
  // the card builds new tiles. The picture is optional, and without one the dark swatch stands
  // alone.
  PresetTile(Preset preset, bool selected, std::optional<QImage> picture, QString language, const PanelTones& p,
             QWidget* parent)
      : QAbstractButton(parent), preset_(preset), selected_(selected), picture_(std::move(picture)),
        language_(std::move(language)), p_(p) {
    setObjectName(QStringLiteral("presetTile"));
    setProperty("selected", selected);
    setText(presetTitle(preset));
    setFixedHeight(40 + 5 + 15);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
  }
  Preset preset() const { return preset_; }
  QSize sizeHint() const override { return {60, 60}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF swatch(0, 0, width(), 40);
    QPainterPath shape;
    shape.addRoundedRect(swatch, 7, 7);
    p.save();
    p.setClipPath(shape);
    p.fillRect(swatch, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    if (picture_ && !picture_->isNull()) {
      // Fill the swatch, cropping what overflows.
      const QSizeF s = QSizeF(picture_->size()).scaled(swatch.size(), Qt::KeepAspectRatioByExpanding);
      p.setOpacity(0.5);
      // Centring the scaled picture makes the crop even on both sides. A 1600 x 900 picture on an
      // 80 x 40 swatch scales to 80 x 45 and is drawn from y = -2.5, and the clip cuts 2.5 off the
      // top and the bottom.
      p.drawImage(QRectF(swatch.center().x() - s.width() / 2, swatch.center().y() - s.height() / 2, s.width(), s.height()),
                  *picture_);
      // Back to full strength, or the sample caption would be drawn half transparent like the
      // picture.
      p.setOpacity(1);
    }
    // Unlike the picture, the sample must be seen whole, so it is scaled to fit inside the swatch
    // with 3 kept free at each side. If there is no sample for this style and language the swatch
    // goes without.
    if (const auto sample = captionPresetPreview(preset_, language_)) {
      const QRectF inner = swatch.adjusted(3, 0, -3, 0);
      const QSizeF s = QSizeF(sample->size()).scaled(inner.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(inner.center().x() - s.width() / 2, inner.center().y() - s.height() / 2, s.width(), s.height()),
                  *sample);
    }
    // This ends the clip to the swatch. The name is drawn from y = 45, below the 40 high swatch,
    // and would vanish if the clip were still on.
    p.restore();
    const double bw = selected_ ? 1.5 : 1;
    p.setPen(QPen(selected_ ? (p_.dark() ? QColor(Qt::white) : QColor(Qt::black)) : faintColor(p_), bw));
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole line inside the swatch, and taking the same
    // amount off the radius keeps the line's outer edge on the swatch's own corners.
    p.drawRoundedRect(swatch.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 7 - bw / 2, 7 - bw / 2);
    p.setFont(gfx::uiFont(10.5, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(selected_ ? inkColor(p_) : secondaryColor(p_));
    p.drawText(QRectF(0, 45, width(), 15), Qt::AlignHCenter | Qt::AlignVCenter, text());
  }

 private:
  Preset preset_;
  bool selected_;
  std::optional<QImage> picture_;
  QString language_;
  PanelTones p_;
};

// The rounded block behind the share text.
class ShareBox final : public QWidget {
 public:
  ShareBox(const PanelTones& p, QWidget* parent) : QWidget(parent), p_(p) { setObjectName(QStringLiteral("shareBlock")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(bg, shade(p_, 0.045, 0.035));
  }

 private:
  PanelTones p_;
};

QLabel* metaText(const QString& text, const PanelTones& p, QWidget* parent) {
  QLabel* l = makeLabel(text.toUpper(), 10.5, gfx::UiWeight::semibold, dimColor(p), parent);
  QFont f = l->font();
  // QLabel hands out its font read-only, so the spacing goes onto a copy that must be set again to
  // take effect.
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  l->setFont(f);
  return l;
}

// Takes ownership of content. Callers build it without a parent, and from here it belongs to the
// box and is deleted with it.
QWidget* section(const QString& title, QWidget* content, const PanelTones& p, QWidget* parent, const char* name) {
  auto* box = new QWidget(parent);
  box->setObjectName(QLatin1String(name));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(7);
  col->addWidget(makeSectionHeader(title, p, box));
  content->setParent(box);
  col->addWidget(content);
  return box;
}

// A colour for the spinner that does not follow the window's scheme.
AdaptiveColor fixedColor(const QColor& c) { return AdaptiveColor{c.rgba(), c.rgba()}; }

}  // namespace

// ---- The making bar.
namespace {

// Builds the bar's left control for the state as it is now and never updates it. rebuild()
// replaces it when the center reports a change. A candidate in `making` shows the spinner even if
// it is also in `made`, because that test comes first.
QWidget* makeMakeControl(ShortsCenter& center, ShortPreviewModel* preview, const ShortFinder::Candidate& c,
                         const PanelTones& p, QWidget* parent) {
  if (center.making.contains(c.id)) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("making"));
    box->setMinimumHeight(34);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* spin = new SpinRing(fixedColor(secondaryColor(p)), box);
    spin->setFixedSize(14, 14);
    row->addWidget(spin);
    row->addWidget(makeLabel(localized("Hazırlanıyor…"), 12.5, gfx::UiWeight::regular, secondaryColor(p), box));
    row->addStretch(1);
    return box;
  }
  const bool made = center.made.contains(c.id);
  auto* b = new ShortsButton(ShortsButton::Look::filled, QString(), made ? localized("Düzenleyicide Aç") : localized("Oluştur"),
                             p, parent);
  b->setObjectName(QStringLiteral("makeButton"));
  b->setMetrics(13, gfx::UiWeight::semibold, 34, 12, 9);
  b->setColors(p.dark() ? QColor(Qt::black) : QColor(Qt::white), shade(p, 0.94, 0.94));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setToolTip(made ? localized("Oluşturuldu.") : localized("Kendi penceresinde açılır; her şeyi orada değiştirirsin."));
  // The connection below lives as long as the button and the center, which says nothing about the
  // preview. QPointer turns null if the preview goes first. The candidate is captured by value, so
  // the press opens the one this button was built for.
  QPointer<ShortPreviewModel> guard(preview);
  QObject::connect(b, &QAbstractButton::clicked, &center, [&center, guard, c] {
    // The preview stops first, so its sound does not run on under the new window.
    if (guard) guard->pause();
    // The second press of a candidate already being made finds it in `making`.
    if (center.making.contains(c.id)) return;
    center.openInEditor(c);
  });
  return b;
}

// Picks one of three faces: a spinner with a count while all are being made, a button while a
// result is still missing from `made`, and otherwise a plain note. The running state is tested
// first, so the button cannot show during a run.
QWidget* makeAllControl(ShortsCenter& center, const PanelTones& p, QWidget* parent) {
  int missing = 0;
  for (const ShortFinder::Candidate& c : center.results)
    if (!center.made.contains(c.id)) ++missing;
  const QColor ink = inkColor(p);
  if (center.creatingAll) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("makingAll"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* spin = new SpinRing(fixedColor(ink), box);
    spin->setFixedSize(12, 12);
    row->addWidget(spin);
    const qlonglong n = center.made.size(), m = qlonglong(center.results.size());
    auto* count = new DigitLabel(QStringLiteral("%1/%2").arg(n).arg(m), 12.5, gfx::UiWeight::medium, ink, box);
    count->setObjectName(QStringLiteral("madeCount"));
    row->addWidget(count);
    box->setToolTip(localized("Oluşturuluyor %lld/%lld", n, m));
    return box;
  }
  if (missing > 0) {
    auto* b = new ShortsButton(ShortsButton::Look::filled, QString(), localized("Tümünü Oluştur"), p, parent);
    b->setObjectName(QStringLiteral("makeAllButton"));
    b->setMetrics(12.5, gfx::UiWeight::medium, 34, 12, 9);
    b->setColors(ink, shade(p, 0.085, 0.06));
    b->setToolTip(localized("Bütün adayları sırayla kısa video olarak hazırlar (pencere açmadan)."));
    // The old button stays on screen until the queued rebuild runs, so a second press can still
    // arrive after the run has begun. creatingAll is therefore read again at the press.
    QObject::connect(b, &QAbstractButton::clicked, &center, [&center] {
      if (!center.creatingAll) center.makeAll();
    });
    return b;
  }
  auto* done = new SymbolLabel(gfx::symbol("checkmark"), localized("Hepsi hazır"), 12.5, ink, parent);
  done->setObjectName(QStringLiteral("allMade"));
  return done;
}

}  // namespace

// The bar sits below the scroll area, not in it, so its buttons stay visible however far the card
// is scrolled. The frame made here is permanent. rebuild() fills it and needs scroll_ and bar_ in
// place, which is why it comes last.
CandidateCard::CandidateCard(ShortsCenter& center, ShortPreviewModel& preview, const PanelTones& palette, QWidget* parent)
    : QWidget(parent), center_(center), preview_(&preview), p_(palette) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  col->addWidget(scroll_, 1);
  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dp = divider->palette();
  dp.setColor(QPalette::Window, faintColor(p_));
  divider->setPalette(dp);
  col->addWidget(divider);
  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("makingBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(10);
  col->addWidget(bar_);
  connect(&center_, &ShortsCenter::changed, this, &CandidateCard::queueRebuild);
  // The test is true when the transcript's emptiness differs from what the card was built with.
  // With hadTranscript_ false and lines just arrived, empty() is false and !hadTranscript_ is
  // true, so the card is rebuilt. More lines after that leave the two equal.
  connect(&preview, &ShortPreviewModel::changed, this, [this] {
    // Only whether there are spoken lines changes the card; the list follows the lines itself.
    if (preview_ && preview_->transcript().empty() != !hadTranscript_) queueRebuild();
  });
  rebuild();
}

// Puts the rebuild off to the next turn of the event loop and folds several changes into one. The
// delay matters because rebuild() deletes the card's own buttons and tiles, and a change can be
// raised from inside a click on one of them.
void CandidateCard::queueRebuild() {
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before rebuild(), so a change raised during the rebuild queues another one and is
    // not lost.
    queued_ = false;
    rebuild();
  });
}

// Throws away the bar's controls and the whole scrolled body and makes both again from the
// selected candidate. No section is updated in place, so a new section only needs to read the
// current state here.
void CandidateCard::rebuild() {
  // The offset and the old candidate's id are read first, because setWidget() further down deletes
  // the body that carries the id and resets the scrolling.
  const int scrolled = scroll_->verticalScrollBar()->value();
  const std::optional<QUuid> before = body_ ? std::optional<QUuid>(body_->property("candidate").toUuid()) : std::nullopt;
  // The bar.
  while (QLayoutItem* item = bar_->layout()->takeAt(0)) {
    // Out of the card at once, so nothing finds the old controls before they go.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands the layout item to the caller, and deleting the item does not delete its
    // widget. Each has to be released separately.
    delete item;
  }
  const ShortFinder::Candidate* chosen = selectedCandidate(center_);
  // With nothing selected the bar stays empty and a blank body replaces the old one. That body
  // carries no "candidate" property, so the next rebuild reads a null id from it.
  if (!chosen) {
    body_ = new QWidget(scroll_);  // the scroll area deletes the one it held
    scroll_->setWidget(body_);
    return;
  }
  // The click handlers below capture this copy, so they do not depend on the pointer staying valid
  // after this call.
  const ShortFinder::Candidate c = *chosen;
  static_cast<QHBoxLayout*>(bar_->layout())->addWidget(makeMakeControl(center_, preview_, c, p_, bar_), 1);
  static_cast<QHBoxLayout*>(bar_->layout())->addWidget(makeAllControl(center_, p_, bar_), 0);

  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("cardBody"));
  // The next rebuild reads this id back to tell a refresh of the same candidate from a switch to
  // another.
  body->setProperty("candidate", c.id);
  body->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(20);

  // Header: meta line, title, opening text.
  auto* header = new QWidget(body);
  auto* hcol = new QVBoxLayout(header);
  hcol->setContentsMargins(0, 0, 0, 0);
  hcol->setSpacing(8);
  auto* meta = new QWidget(header);
  meta->setObjectName(QStringLiteral("meta"));
  auto* mrow = new QHBoxLayout(meta);
  mrow->setContentsMargins(0, 0, 0, 0);
  mrow->setSpacing(6);
  QStringList metaTexts;
  // metaText() shows the text in capitals, while the "texts" property set below keeps each piece
  // as it was passed in, separators included.
  const auto addMeta = [&](const QString& t) {
    mrow->addWidget(metaText(t, p_, meta));
    metaTexts << t;
  };
  if (const auto label = candidateKindLabel(c.kind)) {
    addMeta(*label);
    addMeta(QStringLiteral("·"));
  }
  addMeta(formatMinutesSeconds(center_.madeLength(c)));
  // The piece count appears from two up; a short cut from a single stretch shows just its length.
  if (const auto pieces = c.pieceRanges().size(); pieces >= 2) {
    addMeta(QStringLiteral("·"));
    addMeta(localized("%lld parça", qlonglong(pieces)));
  }
  meta->setProperty("texts", metaTexts);
  mrow->addStretch(1);
  mrow->addSpacing(8);
  for (bool liked : {true, false}) {
    // contains() is needed because value() gives false for a candidate without a vote, and that
    // would equal the dislike button's liked and light it up.
    const bool active = center_.votes.contains(c.id) && center_.votes.value(c.id) == liked;
    const QString symbol = liked ? (active ? gfx::symbol("hand.thumbsup.fill") : gfx::symbol("hand.thumbsup"))
                                 : (active ? gfx::symbol("hand.thumbsdown.fill") : gfx::symbol("hand.thumbsdown"));
    auto* b = new ShortsButton(ShortsButton::Look::borderless, symbol, QString(), p_, meta);
    b->setObjectName(liked ? QStringLiteral("like") : QStringLiteral("dislike"));
    b->setProperty("active", active);
    b->setMetrics(12.5, gfx::UiWeight::medium, 22, 0, 0);
    b->setColors(active ? inkColor(p_) : dimColor(p_), QColor());
    b->setFixedSize(24, 22);
    b->setToolTip(liked ? localized("Beğendim: sonraki aramalar buna benzerleri öne alır")
                        : localized("Beğenmedim: sonraki aramalar buna benzerleri önermez"));
    connect(b, &QAbstractButton::clicked, this, [this, c, liked] { center_.vote(c, liked); });
    mrow->addWidget(b);
  }
  hcol->addWidget(meta);
  auto* title = makeLabel(c.title, 19, gfx::UiWeight::semibold, inkColor(p_), header, true);
  title->setObjectName(QStringLiteral("title"));
  title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  hcol->addWidget(title);
  // The title the short opens with, which need not be the finder's hook line.
  if (const QString opening = center_.openingTitleFor(c); !opening.isEmpty()) {
    auto* hook = makeLabel(opening, 13, gfx::UiWeight::regular, secondaryColor(p_), header, true);
    hook->setObjectName(QStringLiteral("hookLine"));
    hook->setToolTip(localized("Açılış yazısı: ilk saniyelerde üstte görünür"));
    hcol->addWidget(hook);
  }
  col->addWidget(header);

  col->addWidget(new ScoreBlock(c, p_, body));

  auto* why = makeLabel(reasonText(c), 12.5, gfx::UiWeight::regular, shade(p_, 0.96, 0.9, 0.85), nullptr, true);
  why->setObjectName(QStringLiteral("reason"));
  col->addWidget(section(localized("Neden"), why, p_, body, "whySection"));

  // The section needs the setting on, both ends of the cold open present and words found between
  // them. If one is lacking, the section is left out, heading and all.
  if (center_.coldOpen() && c.coldStart && c.coldEnd)
    if (const auto said = saidText(center_, *c.coldStart, *c.coldEnd)) {
      auto* cold = makeLabel(QStringLiteral("“") + *said + QStringLiteral("”"), 12.5, gfx::UiWeight::regular,
                             shade(p_, 0.96, 0.9, 0.85), nullptr, true);
      cold->setObjectName(QStringLiteral("coldOpenText"));
      col->addWidget(section(localized("Çarpıcı açılış"), cold, p_, body, "coldOpenSection"));
    }

  auto* tiles = new QWidget();
  auto* trow = new QHBoxLayout(tiles);
  trow->setContentsMargins(0, 0, 0, 0);
  trow->setSpacing(8);
  std::optional<QImage> picture;
  // A missing thumbnail leaves picture empty, which the tiles accept. The copy given to each tile
  // is cheap, since QImage shares its pixels until one is written to.
  if (const auto it = center_.thumbs.constFind(c.id); it != center_.thumbs.constEnd()) picture = *it;
  for (Preset preset : {Preset::classic, Preset::bold, Preset::clean, Preset::box}) {
    auto* tile = new PresetTile(preset, center_.captionPreset() == preset, picture, center_.captionLanguage(), p_, tiles);
    connect(tile, &QAbstractButton::clicked, this, [this, preset] { center_.setCaptionPreset(preset); });
    trow->addWidget(tile, 1);
  }
  col->addWidget(section(localized("Altyazı"), tiles, p_, body, "captionSection"));

  // Remembers which of the two forms below was built. The preview's change handler in the
  // constructor compares against it, so it must be set on each rebuild that reaches this point.
  hadTranscript_ = preview_ && !preview_->transcript().empty();
  QWidget* said = nullptr;
  if (hadTranscript_) {
    said = new SpokenLines(*preview_, p_, nullptr);
  } else {
    auto* text = makeLabel(c.text, 12.5, gfx::UiWeight::regular, secondaryColor(p_), nullptr, true);
    // Caps the fallback text at six lines, rounded up so the sixth is not shaved: a line spacing
    // of 15.4 gives 92.4 and a limit of 93.
    text->setMaximumHeight(int(std::ceil(6 * QFontMetricsF(text->font()).lineSpacing())));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    said = text;
  }
  said->setObjectName(QStringLiteral("said"));
  col->addWidget(section(localized("Söylenenler"), said, p_, body, "saidSection"));

  if (!c.postText.isEmpty() || !c.hashtags.isEmpty()) {
    auto* share = new ShareBox(p_, body);
    auto* scol = new QVBoxLayout(share);
    scol->setContentsMargins(12, 12, 12, 12);
    scol->setSpacing(8);
    auto* line = new QHBoxLayout();
    line->addWidget(makeSectionHeader(localized("Paylaşım metni"), p_, share));
    line->addStretch(1);
    auto* copy = new ShortsButton(ShortsButton::Look::borderless, gfx::symbol("doc.on.doc"), localized("Kopyala"), p_, share);
    copy->setObjectName(QStringLiteral("copyShare"));
    copy->setMetrics(11, gfx::UiWeight::regular, 20, 0, 0);
    copy->setColors(secondaryColor(p_), QColor());
    // Made once and used both for the copy button and for the label below, so what is copied is
    // what is shown.
    const QString text = shareText(c);
    connect(copy, &QAbstractButton::clicked, this, [text] {
      QClipboard* board = QGuiApplication::clipboard();
      board->clear();
      board->setText(text);
    });
    line->addWidget(copy);
    scol->addLayout(line);
    auto* shown = makeLabel(text, 12, gfx::UiWeight::regular, shade(p_, 0.96, 0.9, 0.85), share, true);
    shown->setObjectName(QStringLiteral("shareText"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scol->addWidget(shown);
    col->addWidget(share);
  }
  col->addStretch(1);

  body_ = body;  // the scroll area deletes the one it held
  scroll_->setWidget(body);
  // QScrollArea::setWidget() turns autoFillBackground on for the widget it takes, so the value set
  // when the body was made has to be set again after it.
  body->setAutoFillBackground(false);
  // The same candidate keeps where the card was scrolled to.
  if (before && *before == c.id) {
    QPointer<QScrollArea> guard(scroll_);
    // The scroll bar's range follows the new body only once that has been laid out. Set right
    // away, the old offset could be cut to a range that is still too short, so it waits one turn.
    // A different candidate skips this and starts at the top.
    QTimer::singleShot(0, scroll_, [guard, scrolled] {
      if (guard) guard->verticalScrollBar()->setValue(scrolled);
    });
  }
}

}  // namespace pellavo::shorts

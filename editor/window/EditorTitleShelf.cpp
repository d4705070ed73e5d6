/*
 * Fills a two-column grid with painted title tiles and turns a click into an added title, a short
 * pull into a text drag. The order of kTitlePresets decides both where a tile sits and its index
 * in tiles_, which is how a preset finds its button again. Each tile keeps its own copy of the
 * tones, so a theme change has to be handed on to it. The caption and the tiles' enabled state are
 * set together in follow(), which runs at the end of construction, on a document revision and on a
 * theme change.
 */
#include "editor/window/EditorTitleShelf.h"

#include "editor/document/EditorDocument.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLineF>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pellavo {
namespace {

// Shared by the size hint, the painting and the drag's picture, so a change here keeps all three
// in step.
constexpr double kPreviewHeight = 66;

// A text on a rounded plate, its size and padding in points.
struct Plate {
  QString text;
  double px;
  gfx::UiWeight weight;
  QColor ink, fill;
  double padX, padY, radius;
};

// Measures with the font drawPlate sets, so the box fits the text. Padding counts on both sides:
// padX 5 and padY 2.5 make the box 10 wider and 5 higher than the text.
QSizeF plateSize(const Plate& p) {
  const QFontMetricsF fm(gfx::uiFont(p.px, p.weight));
  return {fm.horizontalAdvance(p.text) + 2 * p.padX, fm.height() + 2 * p.padY};
}

void drawPlate(QPainter& painter, const Plate& p, const QRectF& box) {
  if (p.fill.alpha()) {
    QPainterPath path;
    path.addRoundedRect(box, p.radius, p.radius);
    painter.fillPath(path, p.fill);
  }
  painter.setFont(gfx::uiFont(p.px, p.weight));
  painter.setPen(p.ink);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, p.text);
}

QFont heavyFont(double px) {
  QFont f = gfx::uiFont(px, gfx::UiWeight::bold);
  f.setWeight(QFont::Black);
  return f;
}

// Positions are measured from the edges of r. The caller clips to the rounded preview first, so a
// text too long for its place is cut there.
void drawMiniature(QPainter& painter, TitlePreset preset, const QRectF& r) {
  const QColor white(Qt::white);
  switch (preset) {
    case TitlePreset::title: {
      painter.setFont(gfx::uiFont(17, gfx::UiWeight::bold));
      QColor shade(0, 0, 0, 128);
      painter.setPen(shade);
      const QString label = titlePresetLabel(preset);
      painter.drawText(r.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, label);
      painter.setPen(white);
      painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, label);
      return;
    }
    case TitlePreset::lowerThird: {
      const Plate p{titlePresetDefaultText(preset), 9, gfx::UiWeight::semibold, white, QColor(0, 0, 0, 158), 6, 3, 2.5};
      const QSizeF s = plateSize(p);
      // Taking off the plate's height keeps its bottom edge 9 points above the preview's: a plate
      // 18 high in a preview of 66 starts at 39.
      drawPlate(painter, p, QRectF(QPointF(r.left() + 8, r.bottom() - 9 - s.height()), s));
      return;
    }
    case TitlePreset::subtitle: {
      const Plate p{titlePresetDefaultText(preset), 8.5, gfx::UiWeight::medium, white, QColor(0, 0, 0, 140), 5, 2.5, 2};
      const QSizeF s = plateSize(p);
      drawPlate(painter, p, QRectF(QPointF(r.center().x() - s.width() / 2, r.bottom() - 6 - s.height()), s));
      return;
    }
    case TitlePreset::statement: {
      const QString text = appLocale().toUpper(titlePresetDefaultText(preset));
      const double room = r.width() - 12;
      double px = 19;
      // Shrinks to fit, down to half size.
      const double natural = QFontMetricsF(heavyFont(px)).horizontalAdvance(text);
      // Text width grows about in step with the font size, so one division is enough: 140 wide
      // with room for 98 gives 19 × 98 / 140 = 13.3. Below 9.5 the size stops and the eliding
      // takes over. The check for zero matters on a tile under 12 wide, where room is negative and
      // an empty text would divide by zero.
      if (natural > room && natural > 0) px = std::max(19 * room / natural, 9.5);
      painter.setFont(heavyFont(px));
      painter.setPen(white);
      const QRectF box = r.adjusted(6, 0, -6, 0);
      painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                       QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, box.width()));
      return;
    }
    case TitlePreset::tag: {
      const Plate p{titlePresetDefaultText(preset), 8, gfx::UiWeight::semibold, QColor::fromRgbF(0.08f, 0.08f, 0.08f),
                    QColor(255, 255, 255, 235), 5, 2.5, 2};
      drawPlate(painter, p, QRectF(QPointF(r.left() + 7, r.top() + 6), plateSize(p)));
      return;
    }
  }
}

class TitleTile final : public PressButton {
 public:
  TitleTile(TitlePreset preset, PanelTones p, QWidget* parent) : PressButton(0.95, parent), preset_(preset), p_(p) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(titlePresetLabel(preset));
    setObjectName(toString(preset));
    setToolTip(localized("Oynatma çizgisine ekle ya da zaman çizelgesine sürükle"));
  }
  void setDark(bool dark) {
    p_.appearance = dark ? Appearance::dark : Appearance::light;
    update();
  }
  QSize sizeHint() const override { return {110, int(kPreviewHeight) + 5 + labelHeight()}; }
  // A low minimum width lets the tiles narrow with the panel, while the height never gives way.
  QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Set before the save below, so the restore keeps it and the label fades too.
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF preview(box.left(), box.top(), box.width(), kPreviewHeight);
    QPainterPath path;
    path.addRoundedRect(preview, 6, 6);
    QLinearGradient fill(preview.topLeft(), preview.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.24f, 0.24f, 0.24f));
    fill.setColorAt(1, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    painter.fillPath(path, fill);
    painter.save();
    painter.setClipPath(path);
    drawMiniature(painter, preset_, preview);
    painter.restore();
    QColor line = p_.dark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    line.setAlphaF(p_.dark() ? 0.10f : 0.11f);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point in, with the radius cut from 6 to 5.5, the one-point line lies wholly inside
    // the fill and follows its corners.
    painter.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    const QFont font = gfx::uiFont(11, gfx::UiWeight::medium);
    painter.setFont(font);
    painter.setPen(p_.text());
    const QRectF label(box.left(), preview.bottom() + 5, box.width(), labelHeight());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressAt_ = e->position();
    PressButton::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // The distance is the straight line from the press: 3 right and 3 down is 4.24 and starts a
    // drag, 3 right and 2 down is 3.6 and stays a click. pressAt_ is cleared before exec, which
    // runs its own event loop until the drop, so one press starts at most one drag.
    if (pressAt_ && (e->buttons() & Qt::LeftButton) && QLineF(*pressAt_, e->position()).length() >= 4) {
      pressAt_.reset();
      setDown(false);  // the drag's release is no click
      auto* drag = new QDrag(this);
      auto* mime = new QMimeData;
      mime->setText(EditorTitleShelf::dragText(preset_));
      drag->setMimeData(mime);
      drag->setPixmap(grab(QRect(0, 0, width(), int(kPreviewHeight))));
      drag->setHotSpot(e->position().toPoint());
      drag->exec(Qt::CopyAction);
      return;
    }
    PressButton::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    pressAt_.reset();
    PressButton::mouseReleaseEvent(e);
  }

 private:
  // Rounded up so no letter is cut. The size hint and the label's box both use it, so its font
  // must stay the one paintLabel sets.
  static int labelHeight() { return int(std::ceil(QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::medium)).height())); }

  TitlePreset preset_;
  PanelTones p_;
  std::optional<QPointF> pressAt_;
};

}  // namespace

QString EditorTitleShelf::dragText(TitlePreset preset) { return QStringLiteral("pellavo-title:") + toString(preset); }

EditorTitleShelf::EditorTitleShelf(EditorDocument& doc, PanelTones p, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p) {
  setObjectName(QStringLiteral("titleShelf"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("titleShelfCaption"));
  caption_->setFont(gfx::uiFont(11));
  caption_->setWordWrap(true);
  caption_->setTextFormat(Qt::PlainText);
  column->addWidget(caption_);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(0, 10);
  grid->setColumnMinimumWidth(1, 10);
  int i = 0;
  for (TitlePreset preset : kTitlePresets) {
    auto* tile = new TitleTile(preset, p_, this);
    connect(tile, &QAbstractButton::clicked, this, [this, preset] {
      // doc_ turns null when the document is destroyed, so a late click does nothing.
      if (doc_) doc_->operations().addTitle(preset);
    });
    // Five tiles fill rows 0, 0, 1, 1 and 2, so the last sits alone at the left.
    grid->addWidget(tile, i / 2, i % 2);
    tiles_.push_back(tile);
    ++i;
  }
  column->addLayout(grid);
  column->addStretch(1);
  connect(&doc, &EditorDocument::revisionChanged, this, &EditorTitleShelf::follow);
  follow();
}

void EditorTitleShelf::setDark(bool dark) {
  p_.appearance = dark ? Appearance::dark : Appearance::light;
  // The cast holds because the constructor puts only TitleTile objects in tiles_.
  for (QAbstractButton* t : tiles_) static_cast<TitleTile*>(t)->setDark(dark);
  follow();
}

QAbstractButton* EditorTitleShelf::tile(TitlePreset preset) const {
  for (size_t i = 0; i < kTitlePresets.size(); ++i)
    if (kTitlePresets[i] == preset) return tiles_[i];
  return nullptr;
}

QString EditorTitleShelf::caption() const { return caption_->text(); }

void EditorTitleShelf::follow() {
  // A document that is gone counts as one without clips.
  const bool clips = doc_ && !doc_->edit().clips.empty();
  caption_->setText(clips ? localized("Oynatma çizgisine eklenir; ana hikâyedeki klibe bağlı kalır.")
                          : localized("Önce zaman çizelgesine bir video ekle."));
  QPalette pal = caption_->palette();
  pal.setColor(QPalette::WindowText, p_.dim());
  caption_->setPalette(pal);
  // Qt sends no mouse events to a disabled widget, so this stops the drag as well as the click.
  for (QAbstractButton* t : tiles_) t->setEnabled(clips);
}

}  // namespace pellavo

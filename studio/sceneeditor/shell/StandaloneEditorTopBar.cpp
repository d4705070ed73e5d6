/*
 * Lays out and paints the standalone editor's top strip and switches its right end between the go
 * button and the on-air badge. A change of the program scene or the edited scene runs sync(),
 * which swaps the two, lays the row out again and repaints. paintEvent() draws the badge's pill
 * and text while its dot is a child widget, and badgeRect() is the one measure both are placed by.
 */
#include "studio/sceneeditor/shell/StandaloneEditorTopBar.h"

#include "platform/gfx/UiFont.h"
#include "studio/sceneeditor/tabs/EditorTabs.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/PulsingDot.h"
#include "studio/widgets/WindowDragRegion.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pellavo {

namespace {

class GoButton : public PressButton {
 public:
  explicit GoButton(QWidget* parent) : PressButton(0.95, parent) {
    setText(localized("Ekrana Getir"));
    setObjectName(QStringLiteral("goToProgram"));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    const QFontMetricsF m(gfx::uiFont(12, gfx::UiWeight::bold));
    return {int(std::ceil(m.horizontalAdvance(text()) + 28)), 30};
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::liveFill());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(gfx::uiFont(12, gfx::UiWeight::bold));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text());
  }
};

QString badgeText() { return localized("Şu an yayında"); }

}  // namespace

StandaloneEditorTopBar::StandaloneEditorTopBar(Switcher& sw, SceneTemplateSource* templates, QWidget* parent)
    : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("standaloneEditorTopBar"));
  setFixedHeight(kHeight);
  // Made first so that it lies below the tabs and the button, which then get the mouse before it.
  drag_ = new WindowDragRegion(this);
  tabs_ = new EditorTabs(sw_, templates, this);
  go_ = new GoButton(this);
  dot_ = new PulsingDot(Palette::live(), 6, true, this);
  connect(go_, &QAbstractButton::clicked, this, [this] {
    if (const auto id = sw_.editingSceneID()) sw_.program().goToScene(*id);
  });
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &StandaloneEditorTopBar::sync);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &StandaloneEditorTopBar::sync);
  sync();
}

// Testing for an edited scene first keeps the badge away when none is edited, even if the program
// id is empty as well.
bool StandaloneEditorTopBar::showsOnAirBadge() const {
  return sw_.editingSceneID() && sw_.program().programSceneID() == sw_.editingSceneID();
}

// Measured from the right edge. With a dot slot of 10 and text 90 wide, the badge is 130 wide; in
// a bar of 1400 it starts at 1252.
QRectF StandaloneEditorTopBar::badgeRect() const {
  const QFontMetricsF m(gfx::uiFont(12, gfx::UiWeight::semibold));
  const double w = 12 + dot_->layoutSlot() + 6 + m.horizontalAdvance(badgeText()) + 12;
  return {width() - 18 - w, (kHeight - 30) / 2.0, w, 30};
}

void StandaloneEditorTopBar::sync() {
  const bool badge = showsOnAirBadge();
  go_->setVisible(!badge);
  dot_->setVisible(badge);
  dot_->setActive(badge);
  // The handler never reads its event, so it serves as a plain layout call; using the event there
  // would break this.
  resizeEvent(nullptr);
  update();
}

void StandaloneEditorTopBar::resizeEvent(QResizeEvent*) {
  drag_->setGeometry(rect());
  const int tabsH = tabs_->sizeHint().height();
  // Room is kept for the badge even while the button shows, so the tabs do not change width when
  // the two swap; a very narrow bar gives them 0.
  tabs_->setGeometry(14, (kHeight - tabsH) / 2, std::max(0, width() - 14 - 18 - int(badgeRect().width()) - 12), tabsH);
  const QSize hint = go_->sizeHint();
  go_->setGeometry(width() - 18 - hint.width(), (kHeight - hint.height()) / 2, hint.width(), hint.height());
  const QRectF badge = badgeRect();
  dot_->centerOn(QPointF(badge.left() + 12 + dot_->layoutSlot() / 2, badge.center().y()));
}

void StandaloneEditorTopBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Palette::raised.of(this));
  if (!showsOnAirBadge()) return;
  const QRectF badge = badgeRect();
  QColor fill = Palette::live();
  fill.setAlphaF(0.18f);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(badge, 15, 15);
  p.setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  p.setPen(Palette::ink.of(this));
  // Repeats the padding, dot slot and gap of badgeRect(), so a change there has to be made here
  // too.
  const double textLeft = badge.left() + 12 + dot_->layoutSlot() + 6;
  p.drawText(QRectF(textLeft, badge.top(), badge.right() - 12 - textLeft, badge.height()), Qt::AlignLeft | Qt::AlignVCenter,
             badgeText());
}

}  // namespace pellavo

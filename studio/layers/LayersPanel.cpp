/*
 * Draws the scene editor's left column and hosts two children over it: the scrolled layer list
 * and, during a rename, a field in place of the scene's name. Changes to the scenes, the edited
 * scene or the scene on air all lead to sync(), which picks list or hint, places the children and
 * repaints. The header is painted by the panel itself from the switcher's current state. A rename
 * goes back through the scene list, whose signal then brings the new name to the panel.
 */
#include "studio/layers/LayersPanel.h"

#include "platform/gfx/UiFont.h"
#include "studio/layers/LayerList.h"
#include "studio/layers/RenameField.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Each top builds on the one before, so a changed height moves all that follows: status 31, rule
// 57, title 70, list 90.
constexpr double kSide = 16;
constexpr double kNameTop = 12;
constexpr double kNameHeight = 17;
constexpr double kStatusTop = kNameTop + kNameHeight + 2;
constexpr double kStatusHeight = 14;
constexpr double kRuleTop = kStatusTop + kStatusHeight + 12;
constexpr double kTitleTop = kRuleTop + 1 + 12;
constexpr double kTitleHeight = 14;
constexpr double kListTop = kTitleTop + kTitleHeight + 6;
constexpr int kListInset = 8;
constexpr int kListBottom = 16;

}  // namespace

LayersPanel::LayersPanel(Switcher& sw, QWidget* parent)
    : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("layersPanel"));
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  // The scroll area, its viewport and the content would each fill their own background; all are
  // made clear so the panel's surface shows behind the rows.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kListInset, 0, kListInset, kListBottom);
  column->setSpacing(0);
  list_ = new LayerList(sw, content);
  column->addWidget(list_);
  // The content is stretched to the viewport's height, so this takes up the spare room and keeps a
  // short list at the top.
  column->addStretch(1);
  scroll_->setWidget(content);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &LayersPanel::sync);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &LayersPanel::sync);
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, &LayersPanel::sync);
  // The signals report later changes only; the first state has to be read here.
  sync();
}

QRectF LayersPanel::nameRect() const { return QRectF(kSide, kNameTop, width() - 2 * kSide, kNameHeight); }

// Builds as one string what paintEvent() draws in separately coloured parts, so a change of
// wording or order has to be made in both.
QString LayersPanel::statusText() const {
  const std::optional<StudioScene> scene = sw_.editingScene();
  const bool onAir = scene && sw_.program().programSceneID() == scene->id;
  const long long count = scene ? static_cast<long long>(scene->layers.size()) : 0;
  return (onAir ? localized("Ekranda") : localized("Sahne")) + QStringLiteral(" · ") + localized("%lld öğe", count);
}

bool LayersPanel::showsHint() const {
  const std::optional<StudioScene> scene = sw_.editingScene();
  return !scene || scene->layers.empty();
}

void LayersPanel::sync() {
  // The hint is painted on the panel itself, where a visible scroll area would lie over it and
  // take its mouse events.
  scroll_->setVisible(!showsHint());
  layoutChildren();
  update();
}

void LayersPanel::layoutChildren() {
  scroll_->setGeometry(0, int(kListTop), width(), std::max(0, height() - int(kListTop)));
  // The field is 5 wider on the left and 2 taller at top and bottom, matching its text margins, so
  // the name does not shift when editing starts: 16 - 5 + 5 is 16 again.
  if (sceneField_) sceneField_->setGeometry(nameRect().adjusted(-5, -2, 0, 2).toRect());
}

void LayersPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void LayersPanel::startSceneRename() {
  const std::optional<StudioScene> scene = sw_.editingScene();
  if (!scene || sceneField_) return;
  // The rename belongs to the scene it began on, even if another one is being edited by the time
  // it is committed.
  const QUuid id = scene->id;
  const auto end = [this] {
    if (sceneField_) {
      sceneField_->hide();
      // This runs inside the field's own key or focus handler, so deletion waits for the event
      // loop. Hiding it can send one more focus loss, which the field ignores as it is already
      // done.
      sceneField_->deleteLater();
    }
    sceneField_ = nullptr;
    update();
  };
  sceneField_ = new RenameField(
      scene->name,
      [this, id, end](const QString& name) {
        // The scene is read afresh at commit, so layer changes made during the rename are kept. If
        // it has been deleted, nothing is written and the field just closes.
        if (std::optional<StudioScene> now = sw_.sceneList().sceneWithID(id)) {
          now->name = name;
          sw_.sceneList().updateScene(*now);
        }
        end();
      },
      end, this);
  sceneField_->setObjectName(QStringLiteral("sceneRenameField"));
  sceneField_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  layoutChildren();
  // A child added to a panel that is already visible stays hidden until it is shown.
  sceneField_->show();
  update();
}

void LayersPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && nameRect().contains(event->position())) startSceneRename();
}

bool LayersPanel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (nameRect().contains(help->pos()) && sw_.editingScene())
      QToolTip::showText(help->globalPos(), localized("Adını değiştirmek için çift tıkla"), this);
    else
      QToolTip::hideText();
    // The event is answered in both cases; away from the name, hideText() also takes down a
    // tooltip left from before.
    return true;
  }
  return QWidget::event(event);
}

void LayersPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const std::optional<StudioScene> scene = sw_.editingScene();

  // While the field is open the name is left out, or it would show through the field's translucent
  // well.
  if (!sceneField_) {
    const QFont font = gfx::uiFont(13, gfx::UiWeight::semibold);
    p.setFont(font);
    p.setPen(Palette::primary(a));
    const QRectF name = nameRect();
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(scene ? scene->name : QString(), Qt::ElideRight, name.width()));
  }

  // The status line: on air or not, then the number of layers.
  const QFont small = gfx::uiFont(11);
  const QFontMetricsF fm(small);
  p.setFont(small);
  double x = kSide;
  const QRectF line(0, kStatusTop, width(), kStatusHeight);
  // Draws one piece at x and moves x past it plus a gap of 5. The extra 1 in the width leaves room
  // for rounding, so the last glyph is not cut.
  const auto part = [&](const QString& text, const QColor& color) {
    p.setPen(color);
    const double w = fm.horizontalAdvance(text);
    p.drawText(QRectF(x, line.top(), w + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += w + 5;
  };
  const bool onAir = scene && sw_.program().programSceneID() == scene->id;
  if (onAir) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::live());
    // The dot is 6 across and centred on the line; with its gap the text starts at 16 + 11 = 27.
    p.drawEllipse(QRectF(x, line.center().y() - 3, 6, 6));
    x += 6 + 5;
    // The red dot says it is on air; the word in the red would read at 4.1:1
    // on the panel, so it takes the label's own strength.
    part(localized("Ekranda"), Palette::primary(a));
  } else {
    part(localized("Sahne"), Palette::secondary(a));
  }
  part(QStringLiteral("·"), Palette::secondary(a));
  part(localized("%lld öğe", static_cast<long long>(scene ? scene->layers.size() : 0)), Palette::secondary(a));

  p.fillRect(QRectF(0, kRuleTop, width(), 1), Palette::track.in(a));

  p.setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(kSide, kTitleTop, width() - 2 * kSide, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
             localized("Öğeler"));

  if (showsHint()) {
    p.setFont(gfx::uiFont(11.5));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(kSide, kListTop, width() - 2 * kSide, height() - kListTop), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               localized("Alttaki araç çubuğundan kamera, ekran, yazı ya da görsel ekle."));
  }
}

}  // namespace pellavo

/*
 * Paints the tile and turns a click on it into a menu built afresh from the switcher's camera
 * list. Each row is a self-painted widget inside a QWidgetAction; releasing the mouse on it
 * triggers that action, whose signal leads to choose(). That adds the camera to the switcher's
 * list and then emits added. The tile holds no list of its own, so a menu reflects the state at
 * the moment it was built.
 */
#include "sources/cameras/page/AddCameraTile.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// A menu row with a symbol, a title and a second line under it: Qt's own rows have no subtitle.
class SubtitledRow : public QWidget {
 public:
  // The action and menu pointers are borrowed. They outlive the row, because the action owns its
  // default widget and the menu owns the action.
  SubtitledRow(QString symbol, QString title, QString subtitle, QWidgetAction* action, QMenu* menu)
      : symbol_(std::move(symbol)), title_(std::move(title)), subtitle_(std::move(subtitle)), action_(action),
        menu_(menu) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
  }
  QSize sizeHint() const override {
    const double title = QFontMetricsF(gfx::uiFont(13)).horizontalAdvance(title_);
    const double sub = QFontMetricsF(gfx::uiFont(11)).horizontalAdvance(subtitle_);
    // The text starts at 38, after 12 of margin, 18 of symbol and 8 of gap, and the wider line
    // sets the width: a title of 100 and a subtitle of 140 give 194.
    return {int(std::ceil(12 + 18 + 8 + std::max(title, sub) + 16)), subtitle_.isEmpty() ? 26 : 40};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (underMouse()) look::fillRounded(p, QRectF(rect()).adjusted(4, 1, -4, -1), 5, QColor::fromRgbF(0.04f, 0.52f, 1.0f));
    const QColor ink = underMouse() ? QColor(Qt::white) : Palette::primary(a);
    const QColor dim = underMouse() ? QColor(255, 255, 255, 200) : Palette::secondary(a);
    gfx::drawSymbol(p, QRectF(12, (height() - 18) / 2.0, 18, 18), symbol_, ink);
    p.setFont(gfx::uiFont(13));
    p.setPen(ink);
    // With a subtitle the title occupies 4 to 22 and the subtitle 22 to 37 of the 40 high row.
    // Without one the title is centred over the full height.
    const double titleTop = subtitle_.isEmpty() ? 0 : 4;
    p.drawText(QRectF(38, titleTop, width() - 46, subtitle_.isEmpty() ? height() : 18), Qt::AlignLeft | Qt::AlignVCenter,
               title_);
    if (!subtitle_.isEmpty()) {
      p.setFont(gfx::uiFont(11));
      p.setPen(dim);
      p.drawText(QRectF(38, 22, width() - 46, 15), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    }
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the row and released elsewhere chooses nothing.
    if (!rect().contains(event->position().toPoint())) return;
    // Closing first takes the menu off the screen before the choice is acted on. A menu set to
    // delete on close is only scheduled for deletion here, so the action is still there for the
    // next line.
    menu_->close();
    action_->trigger();
  }

 private:
  QString symbol_, title_, subtitle_;
  QWidgetAction* action_;
  QMenu* menu_;
};

}  // namespace

AddCameraTile::AddCameraTile(Switcher& sw, QWidget* parent) : PressButton(0.98, parent), sw_(sw) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(localized("Aksiyon ya da fotoğraf makinesi ekle"));
  setMinimumHeight(190);
  connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

const QHash<QString, QString>& AddCameraTile::subtitles() {
  // localized() runs once, on the first call, so the texts stay as they were then.
  static const QHash<QString, QString> table{
      {QStringLiteral("gopro"), localized("USB-C kabloyla (webcam modu)")},
      {QStringLiteral("pocket"), localized("Osmo Pocket ve Osmo Action · Bluetooth ve Wi-Fi ya da USB")},
      {QStringLiteral("insta"), localized("GO Ultra · Bluetooth ve Wi-Fi ya da USB")},
      {QStringLiteral("sony"), localized("Alpha ve FX · USB ya da ağdan (SRT)")},
  };
  return table;
}

QStringList AddCameraTile::rowIDs() const {
  QStringList ids;
  for (const QString& id : CameraList::addableCameras())
    if (!sw_.cameraList().addedCameras().contains(id)) ids.push_back(id);
  return ids;
}

void AddCameraTile::choose(const QString& id) {
  sw_.cameraList().addCamera(id);
  emit added(id);
}

QMenu* AddCameraTile::buildMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const QString& id : rowIDs()) {
    const auto card = std::find_if(CameraInfo::catalogue().begin(), CameraInfo::catalogue().end(),
                                   [&](const CameraInfo& c) { return c.id == id; });
    // An addable id without a catalogue entry gets no row, so the menu can be shorter than
    // rowIDs().
    if (card == CameraInfo::catalogue().end()) continue;
    auto* action = new QWidgetAction(menu);
    action->setText(card->name);
    action->setData(id);
    // A kind missing from the subtitle table yields an empty string, which gives the one-line row.
    action->setDefaultWidget(new SubtitledRow(card->symbol, card->name, subtitles().value(id), action, menu));
    // The id is captured by value, as the loop's reference ends with the temporary list.
    connect(action, &QAction::triggered, this, [this, id] { choose(id); });
    menu->addAction(action);
  }
  return menu;
}

QMenu* AddCameraTile::openMenu() {
  QMenu* menu = buildMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Nothing would ever close a menu that was not shown, so it is deleted by hand. A shown menu
  // deletes itself on closing, and the returned pointer is good only until then.
  if (!isVisible()) {
    delete menu;
    return nullptr;
  }
  menu->popup(mapToGlobal(QPoint(12, height() / 2)));
  return menu;
}

void AddCameraTile::paintLabel(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // The height of the whole stack, 80, centres it. In a box 190 high the circle starts at 55, the
  // title at 97 and the last line at 121, ending at 135.
  const double label = 34 + 8 + 16 + 8 + 14;
  double y = box.center().y() - label / 2;
  const QRectF circle(box.center().x() - 17, y, 34, 34);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(a, (hovered() ? 0.12 : 0.07) / 0.85));
  p.drawEllipse(circle);
  gfx::drawSymbol(p, circle.adjusted(9, 9, -9, -9), gfx::symbol("plus"), Palette::primary(a), gfx::UiWeight::medium);
  y += 34 + 8;
  p.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(box.left(), y, box.width(), 16), Qt::AlignCenter, localized("Kamera Ekle"));
  y += 16 + 8;
  p.setFont(gfx::uiFont(11));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(box.left(), y, box.width(), 14), Qt::AlignCenter, localized("GoPro, DJI, Insta360, Sony"));
  look::strokeInside(p, box, 12, Palette::primary(a, (hovered() ? 0.18 : 0.10) / 0.85), 1);
}

}  // namespace pellavo

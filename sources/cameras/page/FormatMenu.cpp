/*
 * A capsule button showing the capture format asked of a camera, with a menu to change it. choice_
 * mirrors the stored preference: it is read when the button is made, shown or given another
 * camera, and choose() writes it back and announces it. A click builds a fresh menu from the
 * camera's offered formats, and its rows lead to choose(). sizeHint() and paintLabel() must use
 * the same font and measures.
 */
#include "sources/cameras/page/FormatMenu.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>

namespace pellavo {

FormatMenu::FormatMenu(const CameraInfo& cam, CameraFormatNotices& notices, Defaults& defaults, QWidget* parent)
    : PressButton(0.97, parent), cam_(cam), notices_(notices), defaults_(defaults) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(localized("Kameradan istenen görüntü biçimi. Gerçekten gelen görüntü durum satırında (ör. 1080p60)."));
  choice_ = CameraFormat::preference(cam_.id, defaults_);
  connect(this, &QAbstractButton::clicked, this, &FormatMenu::openMenu);
}

void FormatMenu::setCamera(const CameraInfo& cam) {
  // Only another camera needs a new read; updates of the same one keep the choice in hand.
  const bool other = cam.id != cam_.id;
  cam_ = cam;
  if (other) choice_ = CameraFormat::preference(cam_.id, defaults_);
  // The label may have changed its width, so the layout must ask for the size again.
  updateGeometry();
  update();
}

void FormatMenu::showEvent(QShowEvent* event) {
  // Another card or the capture code may have changed the stored choice meanwhile.
  choice_ = CameraFormat::preference(cam_.id, defaults_);
  PressButton::showEvent(event);
}

QString FormatMenu::labelText() const {
  return choice_ ? CameraFormat::label(choice_->width, choice_->height, choice_->fps) : localized("Otomatik");
}

void FormatMenu::choose(const std::optional<CameraFormat::Option>& option) {
  choice_ = option;
  CameraFormat::setPreference(option, cam_.id, defaults_, notices_);
  updateGeometry();
  update();
}

QMenu* FormatMenu::buildMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  auto* group = new QActionGroup(menu);
  // The method is const, but the rows change the choice later. As the connections' context it also
  // ends them when the button is destroyed.
  auto* self = const_cast<FormatMenu*>(this);
  QAction* automatic = menu->addAction(localized("Otomatik"));
  automatic->setCheckable(true);
  automatic->setChecked(!choice_);
  group->addAction(automatic);
  connect(automatic, &QAction::triggered, self, [self] { self->choose(std::nullopt); });
  menu->addSeparator();
  for (const CameraFormat::Option& option : cam_.formatOptions) {
    QAction* row = menu->addAction(CameraFormat::label(option.width, option.height, option.fps));
    row->setData(CameraFormat::optionID(option));
    row->setCheckable(true);
    // A stored choice the camera does not offer now leaves every row unchecked, "Otomatik"
    // included.
    row->setChecked(choice_ == option);
    group->addAction(row);
    // The option is captured by value, because setCamera() can replace cam_ while the menu is
    // open.
    connect(row, &QAction::triggered, self, [self, option] { self->choose(option); });
  }
  return menu;
}

void FormatMenu::openMenu() {
  QMenu* menu = buildMenu(this);
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize FormatMenu::sizeHint() const {
  const QFont font = gfx::uiFont(10.5, gfx::UiWeight::semibold);
  const double text = gfx::digitTextWidth(font, labelText());
  // Left padding 7, text, gap 3, chevron 7, right padding 7, as paintLabel() draws them. A text
  // 41.2 wide gives 65.2, rounded up to 66 so it is not cut.
  return {int(std::ceil(7 + text + 3 + 7 + 7)), 20};
}

void FormatMenu::paintLabel(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.07 / 0.85));
  const QFont font = gfx::uiFont(10.5, gfx::UiWeight::semibold);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  const double text = gfx::digitTextWidth(font, labelText());
  const QRectF textBox(box.left() + 7, box.top(), text, box.height());
  gfx::drawDigitText(p, textBox, Qt::AlignLeft | Qt::AlignVCenter, labelText());
  // Half of the chevron's 7 above the centre line: in a box 20 high it runs from 6.5 to 13.5.
  const QRectF chevron(textBox.right() + 3, box.center().y() - 3.5, 7, 7);
  gfx::drawSymbol(p, chevron, gfx::symbol("chevron.down"), Palette::tertiary(a), gfx::UiWeight::bold);
}

}  // namespace pellavo

#include "studio/widgets/StudioStyle.h"

#include "platform/gfx/LookCheck.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyleParts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace pellavo {
namespace {

constexpr char kDestructive[] = "pellavoDestructive";

constexpr double kButtonRadius = 7;
// How far a push button's words keep from its panel's edge at the button's own size.
constexpr int kButtonTextInset = 14;
constexpr double kFieldRadius = stylepart::kFieldRadius;
constexpr double kGroove = 4;
constexpr int kScrollKnobLeast = 24;
constexpr const char* kClearedViewport = "pellavoClearedViewport";

// The widget's own appearance; a style option without a widget (item
// delegates, printed previews) falls back on how dark its palette is.
Appearance appearanceFor(const QStyleOption* option, const QWidget* widget) {
  if (widget) return appearanceOf(widget);
  return option->palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

bool keyboardFocus(const QStyleOption* option) {
  return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void focusRing(QPainter& p, const QRectF& box, double radius, Appearance a) {
  look::strokeInside(p, box, radius, Palette::ink.in(a, 0.45), 1.5);
}

bool isDefaultButton(const QStyleOption* option) {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  return button && (button->features & QStyleOptionButton::DefaultButton);
}

// The header button's tint (secondary) or the filled button's ink (default).
void paintButtonPanel(QPainter& p, const QStyleOption* option, Appearance a, bool filled) {
  const QRectF box = QRectF(option->rect);
  const bool enabled = option->state & QStyle::State_Enabled;
  const bool down = option->state & (QStyle::State_Sunken | QStyle::State_On);
  const bool hover = enabled && (option->state & QStyle::State_MouseOver);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = std::min(kButtonRadius, look::capsuleRadius(box));
  if (filled) {
    p.setOpacity(!enabled ? 0.35 : down ? 0.78 : 1.0);
    look::fillRounded(p, box, radius, Palette::ink.in(a));
  } else {
    const double tint = !enabled ? 0.04 : down ? 0.14 : hover ? 0.1 : 0.07;
    look::fillRounded(p, box, radius, Palette::primary(a, tint));
    look::strokeInside(p, box, radius, Palette::primary(a, enabled ? 0.1 : 0.06), 0.75);
  }
  p.setOpacity(1);
  if (keyboardFocus(option)) focusRing(p, box, radius, a);
  p.restore();
}

void paintFieldPanel(QPainter& p, const QRectF& box, const QStyleOption* option, Appearance a) {
  stylepart::paintField(p, box, option, a);
}

// A multi-line text box with the stock frame: drawn as the input well, its
// viewport cleared so the well shows through. A box dressed by a style
// sheet, or framed otherwise, keeps what it was given.
QAbstractScrollArea* textBox(const QWidget* widget) {
  auto* area = const_cast<QAbstractScrollArea*>(qobject_cast<const QAbstractScrollArea*>(widget));
  if (!area || !(qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area))) return nullptr;
  if (area->frameShape() != QFrame::StyledPanel || !area->styleSheet().isEmpty()) return nullptr;
  return area;
}

}  // namespace

StudioStyle::StudioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void StudioStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (widget->isWindow()) {
    widget->setProperty("pellavoStyledWindow", true);
    widget->setPalette(qtPalette(appearanceOf(widget)));
  }
  if (QAbstractScrollArea* box = textBox(widget); box && box->viewport()->autoFillBackground()) {
    box->viewport()->setAutoFillBackground(false);
    box->setProperty(kClearedViewport, true);
  }
}

void StudioStyle::unpolish(QWidget* widget) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && area->property(kClearedViewport).toBool()) {
    area->viewport()->setAutoFillBackground(true);
    area->setProperty(kClearedViewport, QVariant());
  }
  QProxyStyle::unpolish(widget);
}

int StudioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent: return 10;
    case PM_ScrollBarSliderMin: return kScrollKnobLeast;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin: return 1;
    case PM_MenuVMargin: return 4;
    case PM_MenuBarPanelWidth:
    case PM_MenuBarVMargin:
    case PM_MenuBarItemSpacing: return 0;
    case PM_MenuBarHMargin: return 4;
    // A round knob: as long as the slider is thick.
    case PM_SliderLength:
    case PM_SliderThickness: return 16;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void StudioStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const Appearance a = appearanceFor(option, widget);
  switch (element) {
    case PE_PanelButtonCommand: {
      gfx::noteStudioDrawn(widget);
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      const bool flat = button && (button->features & QStyleOptionButton::Flat);
      if (flat && !(option->state & (State_Sunken | State_On))) return;
      paintButtonPanel(*painter, option, a, isDefaultButton(option));
      return;
    }
    // The panel draws its own ring, only for keyboard focus.
    case PE_FrameFocusRect:
      if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)) return;
      break;
    case PE_FrameDefaultButton: return;
    // A tool button's panel as the plain button's; one that rises only under
    // the pointer shows none at rest.
    case PE_PanelButtonTool:
      gfx::noteStudioDrawn(widget);
      if ((option->state & State_AutoRaise) && !(option->state & (State_Sunken | State_On | State_MouseOver))) return;
      paintButtonPanel(*painter, option, a, false);
      return;
    case PE_IndicatorCheckBox:
      gfx::noteStudioDrawn(widget);
      stylepart::paintCheckBox(*painter, option, a);
      return;
    case PE_PanelMenu:
      gfx::noteStudioDrawn(widget);
      stylepart::paintMenuPanel(*painter, option->rect, a);
      return;
    // The menu's panel draws its edge.
    case PE_FrameMenu: return;
    case PE_PanelMenuBar: return;
    case PE_Frame:
      if (textBox(widget)) {
        paintFieldPanel(*painter, QRectF(option->rect), option, a);
        return;
      }
      break;
    case PE_PanelLineEdit: {
      const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
      if (frame && frame->lineWidth > 0) {
        paintFieldPanel(*painter, QRectF(option->rect), option, a);
        return;
      }
      // The field of an editable combo box or a spin box sits on its owner's well.
      if (widget && (qobject_cast<const QComboBox*>(widget->parentWidget()) ||
                     qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())))
        return;
      break;
    }
    case PE_FrameLineEdit: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      look::strokeInside(*painter, QRectF(option->rect), kFieldRadius, Palette::primary(a, 0.1), 0.75);
      painter->restore();
      return;
    }
    default: break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void StudioStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  const Appearance a = appearanceFor(option, widget);
  switch (element) {
    case CE_MenuItem:
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        // A combo box's list lies on a view of its own, painted in the palette
        // of a menu without an owner: its rows carry the menu's surface, in
        // the combo box's own look, so they match the panel around them.
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
          painter->fillRect(option->rect, Palette::elevated.in(a));
          // The open list and its frame are the combo box's, drawn here row by row.
          gfx::noteStudioDrawn(combo->view());
          if (combo->view()) gfx::noteStudioDrawn(combo->view()->parentWidget());
        }
        gfx::noteStudioDrawn(widget);
        stylepart::paintMenuItem(*painter, item, a);
        return;
      }
      break;
    // The panel under the entries is already drawn.
    case CE_MenuEmptyArea: return;
    case CE_MenuBarItem:
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        gfx::noteStudioDrawn(widget);
        painter->fillRect(option->rect, option->palette.window());
        stylepart::paintMenuBarItem(*painter, item, a);
        return;
      }
      break;
    // Flat on the window, without Fusion's shadow line: the header under it draws its own edge.
    case CE_MenuBarEmptyArea:
      painter->fillRect(option->rect, option->palette.window());
      return;
    // A thin capsule, filled up to the progress in the ink; a busy bar keeps Fusion's moving stripes.
    case CE_ProgressBarGroove:
      gfx::noteStudioDrawn(widget);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      look::fillRounded(*painter, QRectF(option->rect), look::capsuleRadius(QRectF(option->rect)), Palette::primary(a, 0.09));
      painter->restore();
      return;
    case CE_ProgressBarContents:
      if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
          bar && bar->maximum > bar->minimum && (bar->state & State_Horizontal)) {
        stylepart::paintProgress(*painter, bar, a);
        return;
      }
      break;
    case CE_ShapedFrame:
      if (textBox(widget)) {
        paintFieldPanel(*painter, QRectF(option->rect), option, a);
        return;
      }
      break;
    default: break;
  }
  if (element == CE_PushButtonLabel && !isDefaultButton(option) && widget && widget->property(kDestructive).toBool()) {
    QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton*>(option);
    // The plain panel's tint (paintButtonPanel) over any of the studio's grounds:
    // a window, a side panel or a popover's raised surface.
    const QColor tint = Palette::primary(a, 0.07);
    QColor red = Palette::live();
    for (const AdaptiveColor& ground : {Palette::window, Palette::panel, Palette::elevated})
      red = readableOn(red, paintedOver(tint, ground.in(a)));
    label.palette.setColor(QPalette::ButtonText, red);
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  if (element == CE_PushButtonLabel && isDefaultButton(option)) {
    QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton*>(option);
    label.palette.setColor(QPalette::ButtonText, Palette::inkInverse.in(a));
    label.palette.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::inkInverse.in(a, 0.6));
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void StudioStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  const Appearance a = appearanceFor(option, widget);
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      gfx::noteStudioDrawn(widget);
      stylepart::paintScrollBar(*painter, bar, a, kScrollKnobLeast);
      return;
    }
  }
  // Its panel is drawn above (PE_PanelButtonTool), its icon and words as given.
  if (control == CC_ToolButton) gfx::noteStudioDrawn(widget);
  if (control == CC_SpinBox) {
    if (const auto* box = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
      gfx::noteStudioDrawn(widget);
      stylepart::paintSpinBox(*painter, box, a);
      return;
    }
  }
  if (control == CC_ComboBox) {
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
      gfx::noteStudioDrawn(widget);
      if (combo->editable)
        paintFieldPanel(*painter, QRectF(option->rect), option, a);
      else if (combo->frame)
        paintButtonPanel(*painter, option, a, false);
      const QRectF arrow = QRectF(subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget));
      const double side = 9;
      const QRectF chevron(arrow.center().x() - side / 2, arrow.center().y() - side / 2, side, side);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      const bool enabled = option->state & State_Enabled;
      gfx::drawSymbol(*painter, chevron, gfx::symbol("chevron.up.chevron.down"),
                      enabled ? Palette::secondary(a) : Palette::tertiary(a), gfx::UiWeight::bold);
      painter->restore();
      return;
    }
  }
  if (control == CC_Slider) {
    if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      gfx::noteStudioDrawn(widget);
      const bool enabled = option->state & State_Enabled;
      const bool horizontal = slider->orientation == Qt::Horizontal;
      const QRectF groove = QRectF(subControlRect(CC_Slider, slider, SC_SliderGroove, widget));
      const QRectF handle = QRectF(subControlRect(CC_Slider, slider, SC_SliderHandle, widget));
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setOpacity(enabled ? 1.0 : 0.5);
      const QRectF track = horizontal
                               ? QRectF(groove.left(), groove.center().y() - kGroove / 2, groove.width(), kGroove)
                               : QRectF(groove.center().x() - kGroove / 2, groove.top(), kGroove, groove.height());
      look::fillRounded(*painter, track, kGroove / 2, Palette::primary(a, 0.09));
      // The fill runs from the minimum's end to the knob's middle; upside down
      // puts the minimum on the right or (the vertical default) at the bottom.
      const bool fromEnd = slider->upsideDown;
      QRectF fill = track;
      if (horizontal) {
        if (fromEnd) fill.setLeft(handle.center().x());
        else fill.setRight(handle.center().x());
      } else {
        if (fromEnd) fill.setTop(handle.center().y());
        else fill.setBottom(handle.center().y());
      }
      look::fillRounded(*painter, fill, kGroove / 2, Palette::ink.in(a, 0.85));
      if (slider->subControls & SC_SliderTickmarks) {
        QStyleOptionSlider ticks = *slider;
        ticks.subControls = SC_SliderTickmarks;
        QProxyStyle::drawComplexControl(control, &ticks, painter, widget);
      }
      const double side = std::min(handle.width(), handle.height()) - 2;
      const QRectF knob(handle.center().x() - side / 2, handle.center().y() - side / 2, side, side);
      painter->setPen(Qt::NoPen);
      for (int i = 3; i >= 1; --i) {
        painter->setBrush(QColor(0, 0, 0, qRound(255 * 0.3 / 3 / i)));
        painter->drawEllipse(knob.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
      }
      painter->setBrush(QColor(Qt::white));
      painter->drawEllipse(knob);
      if (keyboardFocus(option)) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Palette::ink.in(a, 0.45), 1.5));
        painter->drawEllipse(knob.adjusted(-1.5, -1.5, 1.5, 1.5));
      }
      painter->restore();
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect StudioStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                  const QWidget* widget) const {
  if (control == CC_ScrollBar)
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
      return stylepart::scrollBarRect(bar, part, kScrollKnobLeast);
  if (control == CC_SpinBox)
    if (const auto* box = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) return stylepart::spinBoxRect(box, part);
  // The text of an editable combo box (and of a date field with its calendar) starts clear of the well's rounding.
  if (control == CC_ComboBox && part == SC_ComboBoxEditField)
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && combo->editable)
      return QProxyStyle::subControlRect(control, option, part, widget).adjusted(3, 0, 0, 0);
  return QProxyStyle::subControlRect(control, option, part, widget);
}

QRect StudioStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  // A framed field's text starts as far in as a text box's, clear of the well's rounding.
  if (element == SE_LineEditContents)
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0)
      return QProxyStyle::subElementRect(element, option, widget).adjusted(3, 0, -3, 0);
  return QProxyStyle::subElementRect(element, option, widget);
}

QSize StudioStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                    const QWidget* widget) const {
  if (type == CT_MenuItem)
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
      return stylepart::menuItemSize(item, contents);
  if (type == CT_MenuBarItem) return contents + QSize(16, 8);
  // The platform's size puts a long label a few pixels from the rounded edge.
  if (type == CT_PushButton)
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && !button->text.isEmpty()) {
      QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
      size.setWidth(std::max(size.width(), contents.width() + 2 * kButtonTextInset));
      return size;
    }
  // A tool button that opens its menu at once draws the menu's small arrow in
  // its corner; the platform's size leaves it no room beside the text.
  if (type == CT_ToolButton)
    if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option))
      if ((tool->features & QStyleOptionToolButton::HasMenu) && !(tool->features & QStyleOptionToolButton::MenuButtonPopup))
        return QProxyStyle::sizeFromContents(type, option, contents, widget) +
               QSize(pixelMetric(PM_MenuButtonIndicator, option, widget), 0);
  return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

void markDestructive(QPushButton* button) {
  button->setProperty(kDestructive, true);
  button->update();
}

void applyStudioLook(QApplication& app) {
  app.setStyle(new StudioStyle);
  app.setFont(gfx::uiFont(13));
  StudioAppearance::shared();
  applyApplicationPalette();
}

// Process-wide: the widget library's one style object for controls drawn in the studio's shapes.
QStyle& studioStyle() {
  // Never deleted: widgets that use it may outlive any owner at exit.
  static StudioStyle* style = new StudioStyle;
  return *style;
}

}  // namespace pellavo

/*
 * Paints buttons, fields, combo boxes and sliders in the studio's look and leaves the rest to
 * Fusion. The draw overrides pick out the elements they replace, and anything not handled falls
 * through to the proxy's base. Push buttons and fixed combo boxes share one panel painter, line
 * edits and editable combo boxes another. Colours are looked up by appearance at each painting,
 * while the palette is set when a window is polished.
 */
#include "studio/look/StudioStyle.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace pellavo {
namespace {

constexpr double kButtonRadius = 7;
constexpr double kFieldRadius = 6;
constexpr double kGroove = 4;

// The widget's own appearance; a style option without a widget (item
// delegates, printed previews) falls back on how dark its palette is.
Appearance appearanceFor(const QStyleOption* option, const QWidget* widget) {
  if (widget) return appearanceOf(widget);
  // Lightness runs from 0 to 255, so 128 splits it in the middle.
  return option->palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

bool keyboardFocus(const QStyleOption* option) {
  // The second flag tells that focus was moved by keyboard, so a mere click leaves no ring.
  return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void focusRing(QPainter& p, const QRectF& box, double radius, Appearance a) {
  look::strokeInside(p, box, radius, Palette::ink.in(a, 0.45), 1.5);
}

bool isDefaultButton(const QStyleOption* option) {
  // The cast gives null for options of another type, so a combo box is simply not a default
  // button.
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  return button && (button->features & QStyleOptionButton::DefaultButton);
}

// The header button's tint (secondary) or the filled button's ink (default).
void paintButtonPanel(QPainter& p, const QStyleOption* option, Appearance a, bool filled) {
  const QRectF box = QRectF(option->rect);
  const bool enabled = option->state & QStyle::State_Enabled;
  // A checked button counts as pressed and keeps the darker look until it is switched off.
  const bool down = option->state & (QStyle::State_Sunken | QStyle::State_On);
  const bool hover = enabled && (option->state & QStyle::State_MouseOver);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = std::min(kButtonRadius, look::capsuleRadius(box));
  if (filled) {
    // Disabled wins over pressed. The tint of the unfilled button follows the same order, with
    // hover last.
    p.setOpacity(!enabled ? 0.35 : down ? 0.78 : 1.0);
    look::fillRounded(p, box, radius, Palette::ink.in(a));
  } else {
    const double tint = !enabled ? 0.04 : down ? 0.14 : hover ? 0.1 : 0.07;
    look::fillRounded(p, box, radius, Palette::primary(a, tint));
    look::strokeInside(p, box, radius, Palette::primary(a, enabled ? 0.1 : 0.06), 0.75);
  }
  // Full opacity is restored first, so the focus ring isn't dimmed along with a pressed button's
  // fill.
  p.setOpacity(1);
  if (keyboardFocus(option)) focusRing(p, box, radius, a);
  p.restore();
}

void paintFieldPanel(QPainter& p, const QRectF& box, const QStyleOption* option, Appearance a) {
  const bool enabled = option->state & QStyle::State_Enabled;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, box, kFieldRadius, Palette::inputWell.in(a, enabled ? 1.0 : 0.5));
  look::strokeInside(p, box, kFieldRadius, Palette::primary(a, enabled ? 0.1 : 0.06), 0.75);
  // Unlike a button, a field shows its ring however it got the focus, since typing goes there.
  if (option->state & QStyle::State_HasFocus) focusRing(p, box, kFieldRadius, a);
  p.restore();
}

}  // namespace

// The proxy takes ownership of the Fusion style it wraps.
StudioStyle::StudioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void StudioStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Child widgets inherit the palette from their window, so setting it there is enough.
  if (widget->isWindow()) {
    widget->setProperty("pellavoStyledWindow", true);
    widget->setPalette(qtPalette(appearanceOf(widget)));
  }
}

int StudioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent: return 10;
    // A round knob: as long as the slider is thick.
    case PM_SliderLength:
    case PM_SliderThickness: return 16;
    // Zero keeps the label still during a press, which shows only in the panel's colour.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void StudioStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const Appearance a = appearanceFor(option, widget);
  // A case that returns has replaced or suppressed the element; one that breaks hands it on to
  // Fusion at the end.
  switch (element) {
    case PE_PanelButtonCommand: {
      const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
      const bool flat = button && (button->features & QStyleOptionButton::Flat);
      // A flat button has no panel until it is pressed or checked, and hovering alone doesn't
      // bring one up.
      if (flat && !(option->state & (State_Sunken | State_On))) return;
      paintButtonPanel(*painter, option, a, isDefaultButton(option));
      return;
    }
    // The panel draws its own ring, only for keyboard focus.
    case PE_FrameFocusRect:
      if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)) return;
      break;
    // The default button is told by its filled panel, so it needs no extra frame.
    case PE_FrameDefaultButton: return;
    case PE_PanelLineEdit: {
      const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
      // A line width of 0 marks a field without a frame, which gets no well of its own here.
      if (frame && frame->lineWidth > 0) {
        paintFieldPanel(*painter, QRectF(option->rect), option, a);
        return;
      }
      // The field of an editable combo box sits on the combo's own well.
      if (widget && qobject_cast<const QComboBox*>(widget->parentWidget())) return;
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
  if (element == CE_PushButtonLabel && isDefaultButton(option)) {
    // The colours are changed on a copy, since the caller's option is const and may be used for
    // further elements. The cast can't be null, as isDefaultButton() has just made the same one.
    QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton*>(option);
    const Appearance a = appearanceFor(option, widget);
    label.palette.setColor(QPalette::ButtonText, Palette::inkInverse.in(a));
    // Setting a colour without naming a group writes it to all of them, so the disabled one has to
    // come second.
    label.palette.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::inkInverse.in(a, 0.6));
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void StudioStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  const Appearance a = appearanceFor(option, widget);
  if (control == CC_ComboBox) {
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
      // An editable combo box looks like a field and a fixed one like a button. Without a frame a
      // fixed one shows only its chevron. The text isn't painted here, as Qt asks for the label as
      // a separate control element.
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
      const bool enabled = option->state & State_Enabled;
      const bool horizontal = slider->orientation == Qt::Horizontal;
      // Groove and handle come from the same sub-control rectangles that Qt uses for hit testing,
      // so the painted knob lies where it can be grabbed.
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
      // On a groove from 0 to 200 with the knob's middle at 50, the fill covers 0 to 50, or 50 to
      // 200 when upside down.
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
        // Fusion paints the tick marks from a copy that asks for nothing else; otherwise it would
        // put its own groove and handle over these.
        QStyleOptionSlider ticks = *slider;
        ticks.subControls = SC_SliderTickmarks;
        QProxyStyle::drawComplexControl(control, &ticks, painter, widget);
      }
      // A handle 16 across gives a knob of 14, which leaves some room for the shadow.
      const double side = std::min(handle.width(), handle.height()) - 2;
      const QRectF knob(handle.center().x() - side / 2, handle.center().y() - side / 2, side, side);
      painter->setPen(Qt::NoPen);
      for (int i = 3; i >= 1; --i) {
        // The shadow is built from the widest ring inwards, with alphas of about 9, 13 and 26, so
        // it grows denser towards the knob.
        painter->setBrush(QColor(0, 0, 0, qRound(255 * 0.3 / 3 / i)));
        painter->drawEllipse(knob.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
      }
      painter->setBrush(QColor(Qt::white));
      painter->drawEllipse(knob);
      if (keyboardFocus(option)) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Palette::ink.in(a, 0.45), 1.5));
        // The ring lies 1.5 outside the knob, where it isn't lost against the white.
        painter->drawEllipse(knob.adjusted(-1.5, -1.5, 1.5, 1.5));
      }
      painter->restore();
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void applyStudioLook(QApplication& app) {
  // The application takes ownership of the style.
  app.setStyle(new StudioStyle);
  app.setFont(gfx::uiFont(13));
  StudioAppearance::shared();
}

}  // namespace pellavo

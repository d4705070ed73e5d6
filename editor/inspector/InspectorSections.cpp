/*
 * Builds the blocks the inspector's sections are made of: header, folding card, info row, slider
 * row and buttons. Rows take functions instead of values; they read once when built and register a
 * refresh callback that reads again, so new values can be fed in without rebuilding the column.
 * Edits go the other way, through the `write` or `action` given by the section. A fold click
 * leaves the title and a picture of the old body in members, which the next build of that section
 * uses to animate.
 */
#include "editor/inspector/InspectorSections.h"

#include "editor/inspector/InspectorFolds.h"
#include "engine/switcher/Switcher.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/FoldHeader.h"
#include "studio/widgets/InfoRow.h"
#include "studio/widgets/PaintedButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioCard.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/TintLabel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo {

InspectorSections::InspectorSections(EditorDocument& doc, PanelTones p, EditorNotices& notices, InspectorFolds& folds,
                                     Switcher* studio, QWidget* parent)
    : QWidget(parent), doc_(doc), p_(p), notices_(notices), folds_(folds), studio_(studio) {}

InspectorSections::~InspectorSections() = default;

// ---- Shared blocks.

void InspectorSections::itemHeader(QVBoxLayout* column, const QString& title, const QString& subtitle) {
  headerTitle_ = title;
  headerSubtitle_ = subtitle;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("itemHeader"));
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(18, 15, 18, 12);
  lines->setSpacing(2);
  auto* t = new TintLabel(title, 13.5, TintLabel::full(), nullptr, gfx::UiWeight::semibold);
  t->setWordWrap(true);
  t->setObjectName(QStringLiteral("headerTitle"));
  // At most two lines.
  t->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(t->font()).lineSpacing())) + 1);
  lines->addWidget(t);
  QLabel* s = new TintLabel(subtitle, 11, TintLabel::secondary());
  s->setObjectName(QStringLiteral("headerSubtitle"));
  lines->addWidget(s);
  column->addWidget(box);
}

// `content` runs at once, and only when the section is open; a shut one builds no rows and so
// registers no refresh callbacks for them.
void InspectorSections::foldSection(QVBoxLayout* column, const QString& title,
                                  const std::function<void(QVBoxLayout*)>& content) {
  sections_ << title;
  const bool open = folds_.isOpen(title);
  auto* outer = new QWidget;
  outer->setObjectName(QStringLiteral("fold:") + title);
  auto* margins = new QVBoxLayout(outer);
  margins->setContentsMargins(8, 0, 8, 6);
  auto* card = new StudioCard(StudioCardModifier{});
  margins->addWidget(card);
  auto* face = new QWidget;
  card->setContent(face);
  auto* inner = new QVBoxLayout(face);
  inner->setContentsMargins(12, 10, 12, 10);
  inner->setSpacing(9);
  auto* header = new FoldHeader(title, open);
  header->setObjectName(QStringLiteral("foldHeader:") + title);
  // Stays null for a shut section; being a QPointer it also turns null if the body is deleted
  // before a click.
  QPointer<QWidget> bodyBox;
  if (open) {
    bodyBox = new QWidget;
    bodyBox->setObjectName(QStringLiteral("foldBody:") + title);
    auto* body = new QVBoxLayout(bodyBox);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(9);
    content(body);
  }
  connect(header, &QAbstractButton::clicked, this, [this, title, bodyBox] {
    toggled_ = title;
    // Both members must be set before `toggle`, which emits `changed` before it returns, and the
    // picture has to be taken while the old body still exists.
    shutting_ = bodyBox ? bodyBox->grab() : QPixmap();
    folds_.toggle(title);
  });
  inner->addWidget(header);
  if (bodyBox) inner->addWidget(bodyBox);
  // The section the user just turned grows open, or its old content shrinks
  // away as a picture, over 0.16 s; the rows themselves are there (or gone) at once.
  if (toggled_ == title) {
    header->turnFromOtherSide();
    const Motion fold{Motion::Kind::easeInOut, 0, 0, 0.16};
    if (bodyBox) {
      const int full = bodyBox->sizeHint().height();
      QPointer<QWidget> box = bodyBox;
      animate(bodyBox, "fold", 0, full, fold, [box, full](const QVariant& v) {
        if (!box) return;
        const int h = v.toInt();
        // At full height the limit is lifted altogether, since a fixed one would clip rows that
        // grow later.
        box->setMaximumHeight(h >= full ? QWIDGETSIZE_MAX : h);
      });
    } else if (!shutting_.isNull()) {
      auto* ghost = new QLabel;
      ghost->setObjectName(QStringLiteral("foldShutting"));
      ghost->setPixmap(shutting_);
      ghost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // The pixmap's height is in device pixels: at a ratio of 2, 240 pixels make a ghost 120
      // high.
      const int full = qRound(shutting_.height() / shutting_.devicePixelRatio());
      ghost->setFixedHeight(full);
      inner->addWidget(ghost);
      QPointer<QLabel> g = ghost;
      animate(ghost, "fold", full, 0, fold, [g](const QVariant& v) {
        if (!g) return;
        g->setFixedHeight(v.toInt());
        if (v.toInt() <= 0) g->hide();
      });
    }
    // Used up here, so a later build can't shrink away an outdated picture.
    shutting_ = QPixmap();
  }
  column->addWidget(outer);
}

QWidget* InspectorSections::infoRow(const QString& label, std::function<QString()> value) {
  auto* row = new InfoRow(label, value());
  // The refresh callback may still be held when the row is deleted; the guard then makes it do
  // nothing.
  QPointer<InfoRow> guard = row;
  onRefresh([guard, value] {
    if (guard) guard->setValue(value());
  });
  return row;
}

StudioSlider* InspectorSections::sliderRow(const QString& label, std::function<double()> read,
                                         std::function<QString(double)> text, double lower, double upper, double step,
                                         std::function<void(double)> write) {
  auto* slider = new StudioSlider(label, lower, upper);
  slider->setObjectName(label);
  const double v = read();
  // Only the knob is clamped. The text gets the value as read, so 120 on a 0 to 100 slider shows
  // the knob at the end and the text for 120.
  slider->setValue(std::clamp(v, lower, upper));
  slider->setValueText(text(v));
  QPointer<StudioSlider> guard = slider;
  onRefresh([guard, read, text, lower, upper] {
    if (!guard) return;
    const double now = read();
    // During a drag the knob belongs to the pointer; setting it from the document would pull it
    // back to the stepped value. The text is still updated.
    if (!guard->dragging()) guard->setValue(std::clamp(now, lower, upper));
    guard->setValueText(text(now));
  });
  // Shared and on the heap because it must outlive this call. It starts empty, so the first edit
  // is always written.
  auto last = std::make_shared<std::optional<double>>();
  connect(slider, &StudioSlider::valueEdited, this, [lower, upper, step, write, last](double raw) {
    // Steps count from `lower`, and a step of 0 keeps the raw value. Clamping comes after
    // rounding, which can overshoot: for 0 to 10 in steps of 4, a raw 10 rounds to 12 and is
    // brought back to 10.
    double value = step > 0 ? lower + std::round((raw - lower) / step) * step : raw;
    value = std::clamp(value, lower, upper);
    // Pointer moves within one step give the same value and write nothing to the document.
    if (*last && std::abs(**last - value) < 1e-9) return;
    *last = value;
    write(value);
  });
  return slider;
}

QAbstractButton* InspectorSections::choiceButton(const QString& title, bool removing, std::function<void()> action) {
  auto* b = tileButton(title, removing);
  connect(b, &QAbstractButton::clicked, this, [action] { action(); });
  return b;
}

QLabel* InspectorSections::note(const QString& text, double px) { return noteLabel(text, px); }

}  // namespace pellavo

/*
 * Edits a list of tags as a flow of chips followed by a line edit. Typed text goes through
 * commit() and a chip's cross through remove(); both end in setList(), which replaces the list,
 * rebuilds the children and then reports to the owner. setTags() shares the rebuild but skips the
 * report. A change of the list throws the line edit away and makes another, so field_ must be read
 * anew after a commit, while pending_ carries half-typed text across.
 */
#include "live/planning/TagField.h"

#include "platforms/feeds/StreamSetup.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/PickControls.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace pellavo {

namespace {

class ChipRemove : public QAbstractButton {
 public:
  ChipRemove(const QString& tag, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(12, 12);
    setCursor(Qt::PointingHandCursor);
    // Taking focus on a click would send FocusOut to the typing field and so commit the half-typed
    // text.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(localized("%@ etiketini kaldır", tag));
    setToolTip(accessibleName());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    gfx::drawSymbol(p, QRectF(2, 2, 8, 8), gfx::symbol("xmark"), Palette::secondary(a, isDown() ? 0.6 : 1),
                    gfx::UiWeight::bold);
  }
};

class TagChip : public QWidget {
 public:
  TagChip(const QString& tag, std::function<void()> remove, QWidget* parent) : QWidget(parent) {
    setFixedHeight(22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 7, 0);
    row->setSpacing(4);
    auto* label = new QLabel(tag, this);
    label->setFont(gfx::uiFont(11.5));
    row->addWidget(label);
    auto* button = new ChipRemove(tag, this);
    connect(button, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
    row->addWidget(button);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    look::fillRounded(p, r, look::capsuleRadius(r), Palette::primary(appearanceOf(this), 0.09 / 0.85));
  }
};

}  // namespace

TagField::TagField(QStringList tags, std::function<void(const QStringList&)> changed, QWidget* parent)
    : QWidget(parent), tags_(std::move(tags)), changed_(std::move(changed)) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The chips flow inside the box's padding: 8 at the sides, 6 above and below.
  inner_ = new QWidget(this);
  flow_ = new FlowLayout(6, inner_);
  setCursor(Qt::IBeamCursor);
  rebuild();
}

// With tags {a} and text "b,A,,c" the result is a, b, c: the repeat and the empty piece are passed
// over. A list already past the limit comes back unshortened.
QStringList TagField::committed(QStringList tags, const QString& text) {
  for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString tag = tidyTag(piece);
    // The 14th tag still leaves room for one more; at 15 the remaining pieces are dropped, and
    // commit() has cleared them from the field by then.
    if (tag.isEmpty() || tags.size() > kMaxTags - 1) continue;
    // Letter case ignored the Turkish way too, so "BİR" repeats "bir".
    const QString lower = appLocale().toLower(tag);
    if (std::any_of(tags.cbegin(), tags.cend(), [&](const QString& t) {
          return t.compare(tag, Qt::CaseInsensitive) == 0 || appLocale().toLower(t) == lower;
        }))
      continue;
    tags.append(tag);
  }
  return tags;
}

QString TagField::text() const { return field_ ? field_->text() : pending_; }

// QLineEdit::setText does not emit textEdited, so the comma has to be looked for here as well.
void TagField::setText(const QString& text) {
  if (!field_) return;
  field_->setText(text);
  if (text.contains(QLatin1Char(','))) commit();
}

void TagField::commit() {
  const QString typed = text();
  // Emptied before the list changes, or rebuild() would carry the committed text into the new
  // field. A mere repeat leaves the list as it was, yet its text is still cleared.
  pending_.clear();
  if (field_) field_->clear();
  setList(committed(tags_, typed));
}

void TagField::remove(const QString& tag) {
  QStringList next = tags_;
  next.removeAll(tag);
  setList(next);
}

void TagField::setTags(const QStringList& tags) {
  if (tags == tags_) return;
  tags_ = tags;
  rebuild();
}

// The report comes last, when the children already match the list; an owner that answers with
// setTags() and the same list stops at the equality test there.
void TagField::setList(QStringList tags) {
  if (tags == tags_) return;
  tags_ = std::move(tags);
  rebuild();
  if (changed_) changed_(tags_);
}

void TagField::rebuild() {
  const bool hadFocus = field_ && field_->hasFocus();
  if (field_) pending_ = field_->text();
  while (QLayoutItem* item = flow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The filter goes before hide(), since hiding a focused field sends a FocusOut that would be
      // taken for the user leaving.
      w->removeEventFilter(this);
      w->hide();
      // Deferred because a rebuild often runs inside a signal of the very chip or field being
      // replaced.
      w->deleteLater();
    }
    delete item;
  }
  field_ = nullptr;
  for (const QString& tag : std::as_const(tags_)) {
    auto* chip = new TagChip(tag, [this, tag] { remove(tag); }, inner_);
    flow_->addWidget(chip);
    chip->show();
  }
  if (tags_.size() < kMaxTags) {
    field_ = new QLineEdit(pending_, inner_);
    field_->setFrame(false);
    field_->setFont(gfx::uiFont(12));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    field_->setAccessibleName(localized("Etiket ekle"));
    field_->setPlaceholderText(tags_.isEmpty() ? localized("Ekle, Enter'a bas") : localized("Ekle"));
    field_->setFixedSize(tags_.isEmpty() ? 150 : 90, 22);
    field_->installEventFilter(this);
    // textEdited reports the user's edits alone, so the clear() inside commit() does not come back
    // here.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (t.contains(QLatin1Char(','))) commit();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
      commit();
      // The commit may have replaced the field, or left none after the 15th tag.
      if (field_) field_->setFocus();
    });
    flow_->addWidget(field_);
    field_->show();
    if (hadFocus) field_->setFocus();
  }
  pending_.clear();
  // The wrapped chips may now need another height, so the parent layout has to ask again.
  updateGeometry();
  update();
}

void TagField::setFocused(bool on) {
  if (focused_ == on) return;
  focused_ = on;
  update();
  if (!on) commit();
}

bool TagField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_) {
    if (event->type() == QEvent::FocusIn) setFocused(true);
    if (event->type() == QEvent::FocusOut) {
      // Committing rebuilds the field: leave its own event first.
      QTimer::singleShot(0, this, [this] {
        // By now a rebuild may have focused a new field, so the present one is asked, not the one
        // that lost focus.
        if (!field_ || !field_->hasFocus()) setFocused(false);
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TagField::mousePressEvent(QMouseEvent* event) {
  if (field_) field_->setFocus(Qt::MouseFocusReason);
  event->accept();
}

// The 16 and 12 are twice the side and top padding and must match sizeHint() and resizeEvent(): a
// width of 316 leaves the chips 300.
int TagField::heightForWidth(int width) const { return flow_->heightForWidth(std::max(0, width - 16)) + 12; }

QSize TagField::sizeHint() const { return flow_->sizeHint() + QSize(16, 12); }

void TagField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  inner_->setGeometry(8, 6, std::max(0, width() - 16), std::max(0, height() - 12));
}

QSize TagField::minimumSizeHint() const { return QSize(120, 34); }

void TagField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, r, 7, Palette::primary(a, 0.045 / 0.85));
  look::strokeInside(p, r, 7, Palette::primary(a, (focused_ ? 0.28 : 0.09) / 0.85), 1);
}

}  // namespace pellavo

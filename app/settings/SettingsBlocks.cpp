#include "app/settings/SettingsBlocks.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QEvent>
#include <QResizeEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

QColor SettingsCard::separatorColor(Appearance a) { return Palette::primary(a, 0.14 * 0.8); }

namespace {

// The title and note of a row: they take the row's free width but wrap at 560
// points, staying at the leading edge.
class TextColumn : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int spare = std::max(0, width() - 560);
    if (layout() && layout()->contentsMargins().right() != spare) layout()->setContentsMargins(0, 0, spare, 0);
  }
};

}  // namespace

QString notInThisVersion() { return localized("Bu sürümde henüz yok."); }

SettingsCard::SettingsCard(QWidget* parent) : CardSurface(13, parent) {}

void SettingsCard::addRow(QWidget* row) {
  rows_.push_back(row);
  row->installEventFilter(this);
  static_cast<QVBoxLayout*>(layout())->addWidget(row);
}

std::vector<QWidget*> SettingsCard::shownRows() const {
  std::vector<QWidget*> shown;
  for (QWidget* row : rows_)
    if (!row->isHidden()) shown.push_back(row);
  return shown;
}

bool SettingsCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
      event->type() == QEvent::Move || event->type() == QEvent::Resize)
    update();
  return CardSurface::eventFilter(watched, event);
}

void SettingsCard::paintEvent(QPaintEvent* event) {
  CardSurface::paintEvent(event);
  const auto shown = shownRows();
  if (shown.size() < 2) return;
  QPainter p(this);
  const QColor rule = separatorColor(appearanceOf(this));
  for (size_t i = 1; i < shown.size(); ++i) p.fillRect(QRect(14, shown[i]->y(), width() - 14, 1), rule);
}

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& note, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setMinimumHeight(40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(16);
  auto* text = new TextColumn(this);
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  title_ = new ToneLabel(title, 13, ToneLabel::Tone::primary, text);
  title_->setObjectName(QStringLiteral("rowTitle"));
  note_ = new ToneLabel(note.value_or(QString()), 11.5, ToneLabel::Tone::secondary, text);
  note_->setObjectName(QStringLiteral("rowNote"));
  note_->setWordWrap(true);
  note_->setVisible(note.has_value());
  column->addWidget(title_);
  column->addWidget(note_);
  row->addWidget(text, 1);
  controlBox_ = new QHBoxLayout;
  controlBox_->setContentsMargins(0, 0, 0, 0);
  controlBox_->setSpacing(10);
  row->addLayout(controlBox_);
  if (control) controlBox_->addWidget(control, 0, Qt::AlignVCenter);
}

void SettingsRow::setTitle(const QString& title) { title_->setText(title); }

void SettingsRow::setNote(const std::optional<QString>& note) {
  note_->setText(note.value_or(QString()));
  note_->setVisible(note.has_value());
}

QString SettingsRow::titleText() const { return title_->text(); }

std::optional<QString> SettingsRow::noteText() const {
  if (note_->isHidden()) return std::nullopt;
  return note_->text();
}

SettingsToggle::SettingsToggle(const QString& title, const std::optional<QString>& note, bool on, QWidget* parent)
    : SettingsRow(title, note, nullptr, parent) {
  switch_ = new SettingsSwitch(this);
  switch_->setChecked(on);
  switch_->setAccessibleName(title);
  controlBox()->addWidget(switch_, 0, Qt::AlignVCenter);
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) { emit toggled(checked); });
}

bool SettingsToggle::isOn() const { return switch_->isChecked(); }
void SettingsToggle::setOn(bool on) { switch_->setChecked(on); }

SettingsField::SettingsField(const QString& placeholder, const QString& text, int width, QWidget* parent)
    : QWidget(parent) {
  setFixedSize(width, 28);
  edit_ = new QLineEdit(text, this);
  edit_->setPlaceholderText(placeholder);
  edit_->setFrame(false);
  edit_->setFont(gfx::uiFont(12.5));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  edit_->setPalette(pal);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(9, 0, 9, 0);
  box->addWidget(edit_);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::returnPressed, this, &SettingsField::committed);
}

QString SettingsField::text() const { return edit_->text(); }
void SettingsField::setText(const QString& text) { edit_->setText(text); }

bool SettingsField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusOut) emit committed();
  return QWidget::eventFilter(watched, event);
}

void SettingsField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QColor ink = a == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
  look::fillRounded(p, rect(), 7, withOpacity(ink, 0.06));
  look::strokeInside(p, rect(), 7, withOpacity(ink, 0.07), 1);
}

SettingsFootnote::SettingsFootnote(const QString& text, QWidget* parent)
    : ToneLabel(text, 11.5, Tone::secondary, parent) {
  setWordWrap(true);
  setContentsMargins(4, 0, 4, 0);
}

SettingsStatusRow::SettingsStatusRow(const QString& title, QWidget* parent) : QWidget(parent) {
  setMinimumHeight(44);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(14, 11, 14, 11);
  row_->setSpacing(11);
  markSpace_ = new QWidget(this);
  markSpace_->setFixedSize(18, 18);
  markSpace_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row_->addWidget(markSpace_, 0, Qt::AlignVCenter);
  auto* text = new QWidget(this);
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  title_ = new ToneLabel(title, 13, ToneLabel::Tone::primary, text);
  detail_ = new ToneLabel(QString(), 11.5, ToneLabel::Tone::secondary, text);
  detail_->setObjectName(QStringLiteral("statusDetail"));
  detail_->setWordWrap(true);
  column->addWidget(title_);
  column->addWidget(detail_);
  row_->addWidget(text, 1);
}

void SettingsStatusRow::setStatus(bool ok, const QString& detail) {
  ok_ = ok;
  detail_->setText(detail);
  // At most four lines of the detail: enough for a step the user must take,
  // such as the command that loads the virtual camera's device.
  detail_->setMaximumHeight(static_cast<int>(std::ceil(QFontMetricsF(detail_->font()).lineSpacing() * 4)));
  update();
}

void SettingsStatusRow::setAction(QWidget* action) {
  // The old action may be the button whose press got here: it goes once the press is done.
  if (action_) {
    row_->removeWidget(action_);
    action_->hide();
    action_->deleteLater();
  }
  action_ = action;
  if (action) {
    action->setParent(this);
    row_->addWidget(action, 0, Qt::AlignVCenter);
    action->show();
  }
}

QString SettingsStatusRow::detail() const { return detail_->text(); }

QRect SettingsStatusRow::markRect() const { return markSpace_->geometry(); }

void SettingsStatusRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(markRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (ok_) gfx::drawSymbol(p, box, gfx::symbol("checkmark.circle.fill"), Palette::mixerGreen.of(this));
  else AttentionMark::paintMark(p, box);
}

QWidget* settingsSectionTitle(const QString& text, QWidget* parent) {
  auto* label = new ToneLabel(text, 12, ToneLabel::Tone::secondary, parent);
  label->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  label->setContentsMargins(4, 6, 0, 0);
  return label;
}

}  // namespace pellavo

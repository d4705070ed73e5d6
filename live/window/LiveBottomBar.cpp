/*
 * Draws the bar and keeps it in step with the broadcast phase, the destinations and the countdown.
 * Changes in the live center, in an account or in the countdown lead to refresh(), which rebuilds
 * the left side first and then sets which buttons, texts and shortcuts apply. The left side holds
 * either the readiness items, built in several widths, or the live content, and the two are never
 * shown together. Presses and shortcuts end in the callbacks given at construction, so the buttons
 * change only once the phase reported by the live center does.
 */
#include "live/window/LiveBottomBar.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/ChildWidgets.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowTexts.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/FirstFitting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// Pending marks something merely switched off, here the recording. Attention marks an error or
// destinations that are not ready.
enum class ItemState { pending, done, attention };

// One symbol with its text, painted by hand at a fixed size. The text never changes after
// construction; a new state means a new item.
class StatusItem : public QWidget {
 public:
  StatusItem(ItemState state, QString text, QWidget* parent) : QWidget(parent), state_(state), text_(std::move(text)) {
    // The size is measured from text_, so the text must already be set, which the initializer list
    // ensures.
    setFixedSize(sizeHint());
    setToolTip(text_);
  }
  QSize sizeHint() const override {
    // Symbol box, a gap of 5, the text and 1 spare pixel, rounded up so the last letter is not
    // cut. With a box of 16 and a text 80.3 wide the sum is 102.3, giving 103.
    const double w = gfx::symbolBoxForText(12.5) + 5 + QFontMetricsF(gfx::uiFont(11.5)).horizontalAdvance(text_) + 1;
    return {int(std::ceil(w)), 20};
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The symbol is drawn 2 smaller than its box and centred in the height, while the text still
    // starts after the full box plus the gap that sizeHint() counted. Change both places together.
    const double side = gfx::symbolBoxForText(12.5) - 2;
    const QRectF box(0, (height() - side) / 2, side, side);
    switch (state_) {
      case ItemState::pending: gfx::drawSymbol(p, box, gfx::symbol("circle.dashed"), Palette::secondary(a)); break;
      case ItemState::done: gfx::drawSymbol(p, box, gfx::symbol("checkmark.circle.fill"), Palette::success.in(a)); break;
      case ItemState::attention:
        gfx::drawSymbol(p, box, gfx::symbol("exclamationmark.circle.fill"), Palette::warning.in(a));
        break;
    }
    p.setFont(gfx::uiFont(11.5));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(gfx::symbolBoxForText(12.5) + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  ItemState state_;
  QString text_;
};

// Puts the items, made without a parent, under one new row, which then owns them. The row itself
// is returned without a parent, so the caller has to place it.
QWidget* itemRow(const QList<StatusItem*>& items) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  for (StatusItem* item : items) {
    item->setParent(row);
    layout->addWidget(item);
  }
  // Fixed at its natural width, so a layout cannot squeeze the row and cut its texts.
  row->setFixedWidth(row->sizeHint().width());
  return row;
}

// A figure above its label. The figure is also kept as plain text, which liveNumbers() reads back.
class Stat : public QWidget {
 public:
  Stat(QString value, QString label, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* v = new QLabel(value, this);
    v->setFont(gfx::uiFont(15, gfx::UiWeight::semibold));
    auto* l = new TintLabel(label, 10.5, TintLabel::secondary(), this);
    column->addStretch(1);
    column->addWidget(v);
    column->addWidget(l);
    column->addStretch(1);
    text = value;
  }
  QString text;
};

}  // namespace

// Every button, label and shortcut has to exist before the closing refresh(), which uses them all
// without null checks.
LiveBottomBar::LiveBottomBar(LiveCenter& lc, Actions actions, MakeControls controls, QWidget* parent)
    : QWidget(parent), lc_(lc), actions_(std::move(actions)), controls_(std::move(controls)) {
  setFixedHeight(62);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 0, 20, 0);
  row->setSpacing(16);
  left_ = new QWidget(this);
  auto* leftLayout = new QHBoxLayout(left_);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  // The only stretching entry in the row, so the left side takes all the width the buttons and the
  // spinner leave over.
  row->addWidget(left_, 1);
  row->addSpacing(10);

  progress_ = new QWidget(this);
  auto* progressRow = new QHBoxLayout(progress_);
  progressRow->setContentsMargins(0, 0, 0, 0);
  progressRow->setSpacing(8);
  progressRow->addWidget(new SpinRing(Palette::ink, progress_));
  progressText_ = new TintLabel(QString(), 12, TintLabel::secondary(), progress_);
  progressRow->addWidget(progressText_);
  row->addWidget(progress_);

  plan_ = new QPushButton(localized("Planla…"), this);
  plan_->setToolTip(localized("İleri tarihli bir yayın planla"));
  plan_->setMinimumHeight(32);
  connect(plan_, &QPushButton::clicked, this, [this] {
    if (actions_.plan) actions_.plan();
  });
  row->addWidget(plan_);
  goLive_ = new QPushButton(localized("Yayına Başla"), this);
  goLive_->setObjectName(QStringLiteral("goLive"));
  goLive_->setMinimumSize(132, 32);
  goLive_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  const QColor fill = Palette::liveFill();
  // The disabled look reuses the fill's red, green and blue at alpha 90 of 255, about a third, so
  // it follows the palette colour.
  goLive_->setStyleSheet(
      QStringLiteral("QPushButton#goLive { background: %1; color: white; border: none; border-radius: 7px; padding: 0 12px; }"
                     "QPushButton#goLive:disabled { background: rgba(%2,%3,%4,90); color: rgba(255,255,255,150); }")
          .arg(fill.name())
          .arg(fill.red())
          .arg(fill.green())
          .arg(fill.blue()));
  connect(goLive_, &QPushButton::clicked, this, [this] {
    if (actions_.goLive) actions_.goLive();
  });
  row->addWidget(goLive_);
  end_ = new QPushButton(localized("Yayını Bitir"), this);
  end_->setObjectName(QStringLiteral("endLive"));
  end_->setMinimumHeight(32);
  end_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  markDestructive(end_);
  connect(end_, &QPushButton::clicked, this, [this] {
    if (actions_.end) actions_.end();
  });
  row->addWidget(end_);

  goLiveKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  goLiveKey_->setContext(Qt::WindowShortcut);
  // The key goes through click(), so it takes the same path as the mouse. The check is made again
  // at the press, as the button must really be on screen and enabled at that moment.
  connect(goLiveKey_, &QShortcut::activated, goLive_, [this] {
    if (goLive_->isVisible() && goLive_->isEnabled()) goLive_->click();
  });
  endKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
  endKey_->setContext(Qt::WindowShortcut);
  connect(endKey_, &QShortcut::activated, end_, [this] {
    if (end_->isVisible()) end_->click();
  });

  connect(&lc_, &LiveCenter::changed, this, &LiveBottomBar::refresh);
  // Readiness also depends on the single accounts, so each one listed at construction is followed
  // as well.
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &LiveBottomBar::refresh);
  refresh();
}

// Only whether a value is present matters to the bar: any number, even 0, blocks planning and
// going live, and none frees them again. Repeating the same value returns early and spares a full
// rebuild.
void LiveBottomBar::setCountdown(std::optional<int> seconds) {
  if (countdown_ == seconds) return;
  countdown_ = seconds;
  refresh();
}

// Makes the same readiness in four lengths, from fullest to shortest, and hands them over in that
// order, followed by an empty one. Without open destinations it counts as not ready, whatever the
// accounts report.
void LiveBottomBar::rebuildReadiness() {
  const QStringList names = openDestinationNames(lc_);
  const bool ready = !names.isEmpty() && lc_.destinations().readyAccounts();
  const RenditionPlan plan = lc_.planRenditions(enabledPlatforms(lc_));
  const std::optional<QString> error = lc_.broadcast().lastError();
  // An error and the summary appear in every length; the flags only shorten the summary or drop
  // the rendition and the recording. With an error and a planned rendition the four variants hold
  // 4, 4, 3 and 2 items; without either they hold 2, 2, 1 and 1.
  const auto make = [&](bool longSummary, bool rendition, bool record) {
    QList<StatusItem*> items;
    if (error) items.append(new StatusItem(ItemState::attention, *error, nullptr));
    items.append(new StatusItem(ready ? ItemState::done : ItemState::attention, summaryText(names, ready, longSummary),
                                nullptr));
    if (rendition && !plan.isEmpty())
      items.append(new StatusItem(ItemState::done, renditionText(plan.front().settings), nullptr));
    if (record)
      items.append(new StatusItem(lc_.record() ? ItemState::done : ItemState::pending,
                                  recordText(lc_.record(), lc_.recordFolder()), nullptr));
    QStringList texts;
    for (StatusItem* item : items) texts.append(item->text());
    return std::make_pair(itemRow(items), texts);
  };
  const std::pair<QWidget*, QStringList> variants[] = {make(true, true, true), make(false, true, true),
                                                      make(false, true, false), make(false, false, false)};
  // Created once and kept in the layout; later calls replace only its variants.
  if (!readiness_) {
    readiness_ = new FirstFitting(left_);
    left_->layout()->addWidget(readiness_);
  }
  readiness_->clearVariants();
  for (int i = 0; i < 4; ++i) {
    readiness_->addVariant(variants[i].first);
    texts_[i] = variants[i].second;
  }
  // Index 4: with no width it fits even where the shortest summary does not. It has no entry in
  // texts_, so readinessTexts(4) is empty.
  auto* none = new QWidget;
  none->setFixedSize(0, 1);
  readiness_->addVariant(none);
}

// Swaps the left side between readiness and live content. Leaving the live phase deletes the live
// widget and resets leftLive_, so the next stream gets newly made controls.
void LiveBottomBar::rebuildLeft() {
  const bool live = lc_.broadcast().phase().isLive();
  if (readiness_) readiness_->setVisible(!live);
  // The studio's controls follow the studio themselves: made once per stream, not again on every status
  // update, where a press on them would be lost. The plain numbers are remade to show the new figures.
  if (live && leftLive_ && controls_) return;
  leftLive_ = live;
  if (liveLeft_) {
    // Deleting at once also takes the old widget out of the layout before its replacement is added
    // below.
    delete liveLeft_;
    liveLeft_ = nullptr;
  }
  if (!live) return;
  if (controls_) {
    auto* fit = new FirstFitting(left_);
    // The full controls go in before the compact ones, and a null from the maker just leaves that
    // size out.
    if (QWidget* full = controls_(false, nullptr)) fit->addVariant(full);
    if (QWidget* compact = controls_(true, nullptr)) fit->addVariant(compact);
    liveLeft_ = fit;
  } else {
    liveLeft_ = new QWidget(left_);
    auto* row = new QHBoxLayout(liveLeft_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    const auto total = lc_.broadcast().totalViewers();
    // An unknown total shows a dash, which keeps it apart from a real count of 0.
    row->addWidget(new Stat(total ? countText(*total) : QStringLiteral("—"), localized("İzleyen"), liveLeft_));
    row->addWidget(new Stat(countText(0), localized("Mesaj"), liveLeft_));
    row->addWidget(new Stat(countText(0), newFollowersLabel(), liveLeft_));
    if (lc_.recordingURL()) {
      auto* badge = new QLabel(QStringLiteral("● ") + localized("KAYIT") + QLatin1Char('\n') +
                                   recordingBadgeFolder(lc_.recordFolder()),
                               liveLeft_);
      badge->setFont(gfx::uiFont(10.5));
      row->addWidget(badge);
    }
    row->addStretch(1);
  }
  left_->layout()->addWidget(liveLeft_);
}

// Brings the whole bar in line with the current state and can be called at any time after
// construction. For example, when idle with ready destinations and a countdown of 3, both the
// go-live button and its tooltip stay but the button is disabled.
void LiveBottomBar::refresh() {
  const LivePhase& phase = lc_.broadcast().phase();
  // Must run before rebuildLeft(), which hides or shows the readiness widget that the first call
  // here creates.
  rebuildReadiness();
  rebuildLeft();
  const bool counting = countdown_.has_value();
  // Without a plan callback the button stays hidden, even when idle.
  plan_->setVisible(phase.isIdle() && actions_.plan);
  goLive_->setVisible(phase.isIdle());
  end_->setVisible(phase.isLive());
  progress_->setVisible(phase.isStarting() || phase.isEnding());
  progressText_->setText(phase.isStarting() ? phase.text : phase.isEnding() ? localized("Bitiriliyor…") : QString());
  const QStringList names = openDestinationNames(lc_);
  const bool ready = !names.isEmpty() && lc_.destinations().readyAccounts();
  plan_->setEnabled(!counting);
  goLive_->setEnabled(ready && !counting);
  goLive_->setToolTip(goLiveHelp(names, ready));
  // Read after the button's visibility and enabled state are set above. isVisibleTo() is used
  // because the first refresh runs before the window is shown, when isVisible() would still be
  // false.
  goLiveKey_->setEnabled(goLive_->isVisibleTo(this) && goLive_->isEnabled());
  endKey_->setEnabled(phase.isLive());
}

int LiveBottomBar::readinessVariant() const { return readiness_ ? readiness_->shownIndex() : 4; }
QStringList LiveBottomBar::readinessTexts(int variant) const {
  return variant >= 0 && variant < 4 ? texts_[variant] : QStringList();
}
// The shown queries test isHidden(), which reflects what refresh() chose even while the window
// itself is not on screen.
bool LiveBottomBar::goLiveShown() const { return !goLive_->isHidden(); }
bool LiveBottomBar::goLiveEnabled() const { return goLive_->isEnabled(); }
QString LiveBottomBar::goLiveToolTip() const { return goLive_->toolTip(); }
bool LiveBottomBar::planShown() const { return !plan_->isHidden(); }
bool LiveBottomBar::goLiveKeyEnabled() const { return goLiveKey_->isEnabled(); }
bool LiveBottomBar::endKeyEnabled() const { return endKey_->isEnabled(); }
bool LiveBottomBar::planEnabled() const { return plan_->isEnabled(); }
bool LiveBottomBar::endShown() const { return !end_->isHidden(); }
QString LiveBottomBar::progressText() const { return progress_->isHidden() ? QString() : progressText_->text(); }

// Empty before the stream, and also when the studio's controls are shown, as those contain no
// Stat.
QStringList LiveBottomBar::liveNumbers() const {
  QStringList values;
  if (!liveLeft_) return values;
  for (auto* stat : childrenOfType<Stat>(liveLeft_)) values.append(stat->text);
  return values;
}

void LiveBottomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::panel.in(a));
  // The one-pixel top line is drawn after the background, which would otherwise cover it.
  p.fillRect(QRect(0, 0, width(), 1), Palette::hairline.in(a));
}

}  // namespace pellavo

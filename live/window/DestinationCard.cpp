#include "live/window/DestinationCard.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/InWindowSheet.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/MenuTexts.h"
#include "live/window/PlatformAvatar.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// A plain button around the avatar, the title and the status line.
class PlainArea : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// A wrapped status in two lines at most, the second shortened with "…": the
// card is two lines high, and a longer failure lost its end without a sign.
// The whole text is the label's tool tip then.
QString twoLines(const QString& text, const QFont& font, double width) {
  const QFontMetricsF fm(font);
  if (width <= 0 || fm.horizontalAdvance(text) <= width) return text;
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString first;
  qsizetype used = 0;
  for (; used < words.size(); ++used) {
    const QString next = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
    if (!first.isEmpty() && fm.horizontalAdvance(next) > width) break;
    first = next;
  }
  const QString rest = words.mid(used).join(QLatin1Char(' '));
  if (rest.isEmpty() || fm.horizontalAdvance(rest) <= width) return text;
  return first + QLatin1Char('\n') + fm.elidedText(rest, Qt::ElideRight, width);
}

}  // namespace

void startTask(QCoro::Task<> task, QObject* context) { QCoro::connect(std::move(task), context, [] {}); }

DestinationCard::DestinationCard(PlatformAccount& a, LiveCenter& lc, const LiveWindowServices& links,
                                 std::function<void()> settings, QWidget* parent)
    : QWidget(parent), a_(a), lc_(lc), links_(links), settings_(std::move(settings)) {
  setMinimumHeight(58);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(11);
  auto* area = new PlainArea(this);
  settingsButton_ = area;
  area->setCursor(Qt::PointingHandCursor);
  auto* areaRow = new QHBoxLayout(area);
  areaRow->setContentsMargins(0, 0, 0, 0);
  areaRow->setSpacing(11);
  avatar_ = new PlatformAvatar(avatarFacts(a), 34, true, false, area);
  if (links_.loadProfile) {
    const Platform p = a.platform();
    auto load = links_.loadProfile;
    avatar_->setLoadProfile([load, p] { load(p); });
  }
  areaRow->addWidget(avatar_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(area);
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  statusLabel_ = new TintLabel(QString(), 11, [this](Appearance a) {
    // The failure is read, not only seen: the red, moved the least step that
    // reads at 4.5:1 on the card (plain red on it was 2.7:1 light, 4.1:1 dark).
    if (status_.tint == CardTint::live)
      return readableOn(Palette::live(), paintedOver(Palette::primary(a, a_.enabled() ? 0.075 : 0.035),
                                                     Palette::window.in(a)));
    if (status_.tint == CardTint::warning) return Palette::warning.in(a);
    return Palette::secondary(a);
  }, area);
  // Its width is the card's to give, not its text's: a long line is shortened to it.
  statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusLabel_->installEventFilter(this);
  texts->addWidget(title_);
  texts->addWidget(statusLabel_);
  areaRow->addLayout(texts, 1);
  row->addWidget(area, 1);
  connect(area, &QAbstractButton::clicked, this, [this] {
    if (settings_) settings_();
  });
  auto* retry = new QPushButton(localized("Yeniden Dene"), this);
  retry->setToolTip(localized("Bu platformda yayını yeniden başlatmayı dene; diğerleri sürer"));
  connect(retry, &QPushButton::clicked, this, &DestinationCard::retry);
  retry_ = retry;
  row->addWidget(retry_, 0, Qt::AlignVCenter);
  progress_ = new SpinRing(Palette::ink, this);
  row->addWidget(progress_, 0, Qt::AlignVCenter);
  switch_ = new SwitchRow(QString(), this);
  switch_->setFixedSize(switch_->sizeHint());
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { switchTo(on); });

  connect(&a_, &PlatformAccount::changed, this, &DestinationCard::refresh);
  connect(&lc_, &LiveCenter::changed, this, &DestinationCard::refresh);
  refresh();
}

Platform DestinationCard::platform() const { return a_.platform(); }

void DestinationCard::refresh() {
  status_ = cardStatus(lc_, a_);
  avatar_->setFacts(avatarFacts(a_));
  avatar_->setLive(cardOnAir(lc_, a_));
  const bool dimmed = !a_.enabled() && a_.isReady();
  if (dimmed != (avatar_->graphicsEffect() != nullptr)) {
    if (dimmed) {
      auto* fade = new QGraphicsOpacityEffect(avatar_);
      fade->setOpacity(0.55);
      avatar_->setGraphicsEffect(fade);
    } else {
      avatar_->setGraphicsEffect(nullptr);
    }
  }
  title_->setText(cardTitle(a_));
  const bool failed = cardFailed(lc_, a_);
  statusLabel_->setWordWrap(failed || status_.tint == CardTint::warning);
  fitStatus();
  statusLabel_->update();
  settingsButton_->setToolTip(failed ? status_.text : localized("%@ ayarları", destinationName(a_.platform())));
  retry_->setVisible(failed && lc_.broadcast().phase().isLive());
  const bool changing = lc_.broadcast().changing().count(a_.platform()) > 0;
  progress_->setVisible(changing);
  switch_->setVisible(!changing);
  switch_->setChecked(a_.enabled());
  switch_->setEnabled(!switchLocked(lc_, a_));
  switch_->setToolTip(switchHelp(a_));
  update();
}

void DestinationCard::switchTo(bool on) {
  const Platform p = a_.platform();
  if (lc_.broadcast().phase().isLive()) {
    if (on) {
      a_.setEnabled(true);
      if (links_.addDestination) startTask(links_.addDestination(p), this);
    } else if (lc_.broadcast().isStreaming(p)) {
      askRemoval();
    } else {
      a_.setEnabled(false);
      if (links_.removeDestination) startTask(links_.removeDestination(p), this);
    }
  } else {
    a_.setEnabled(on);
    if (on) {
      if (links_.connectAccountChats) links_.connectAccountChats();
    } else if (links_.stopChat && (p == Platform::twitch || p == Platform::kick || p == Platform::x)) {
      links_.stopChat(p);
    }
  }
  refresh();
}

void DestinationCard::askRemoval() {
  if (confirm_) return;
  const QString name = displayName(a_.platform());
  confirm_ = InWindowSheet::confirm(this, localized("%@'daki yayın bitirilsin mi?", name),
                                    localized("Yayın diğer platformlarda kesintisiz sürer."),
                                    localized("%@'da Bitir", name), [this] { confirmRemove(); });
}

void DestinationCard::confirmRemove() {
  if (confirm_) confirm_->dismiss();
  a_.setEnabled(false);
  if (links_.removeDestination) startTask(links_.removeDestination(a_.platform()), this);
  refresh();
}

void DestinationCard::retry() {
  if (links_.addDestination) startTask(links_.addDestination(a_.platform()), this);
}

QString DestinationCard::titleText() const { return title_->text(); }
QString DestinationCard::statusText() const { return status_.text; }
CardBorder DestinationCard::border() const { return cardBorder(lc_, a_); }
bool DestinationCard::switchOn() const { return switch_->isChecked(); }
bool DestinationCard::switchEnabled() const { return switch_->isEnabled() && !switch_->isHidden(); }
bool DestinationCard::showsRetry() const { return !retry_->isHidden(); }
bool DestinationCard::showsProgress() const { return !progress_->isHidden(); }
QString DestinationCard::switchToolTip() const { return switch_->toolTip(); }

QStringList DestinationCard::menuEntries() {
  QMenu menu;
  fillMenu(menu);
  return menuTexts(menu);
}

void DestinationCard::fillMenu(QMenu& menu) {
  menu.addAction(localized("%@ Ayarları…", destinationName(a_.platform())), this, [this] {
    if (settings_) settings_();
  });
  if (lc_.format() == OutputFormat::both && allowsVertical(a_.platform()) && !cardOnAir(lc_, a_)) {
    QMenu* format = menu.addMenu(localized("Biçim"));
    const bool youtubeCase = a_.platform() == Platform::youtube && a_.useAccount();
    const OutputFormat current = youtubeCase && a_.dual() ? OutputFormat::both
                                 : a_.vertical()          ? OutputFormat::tall
                                                          : OutputFormat::wide;
    const auto add = [&](const QString& label, OutputFormat f) {
      QAction* action = format->addAction(label, this, [this, f, youtubeCase] {
        a_.setDual(youtubeCase && f == OutputFormat::both);
        a_.setVertical(f == OutputFormat::tall);
      });
      action->setCheckable(true);
      action->setChecked(current == f);
    };
    add(localized("Yatay 16:9"), OutputFormat::wide);
    add(localized("Dikey 9:16"), OutputFormat::tall);
    if (youtubeCase) add(localized("İkisi"), OutputFormat::both);
  }
  if (a_.token()) {
    menu.addSeparator();
    QAction* cut = menu.addAction(localized("Bağlantıyı Kes"), this, [this] {
      if (links_.disconnect) links_.disconnect(a_.platform());
    });
    cut->setEnabled(!cardOnAir(lc_, a_));
  }
}

void DestinationCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  fillMenu(menu);
  menu.exec(event->globalPos());
}

QSize DestinationCard::sizeHint() const { return {260, 58}; }

void DestinationCard::fitStatus() {
  // One line shortened with "…" where it does not fit, never cut without a sign.
  const QString shown = statusLabel_->wordWrap()
                            ? twoLines(status_.text, statusLabel_->font(), statusLabel_->width())
                        : statusLabel_->width() <= 0
                            ? status_.text
                            : QFontMetricsF(statusLabel_->font()).elidedText(status_.text, Qt::ElideRight, statusLabel_->width());
  if (statusLabel_->text() != shown) statusLabel_->setText(shown);
  statusLabel_->setToolTip(shown == status_.text ? QString() : status_.text);
}

bool DestinationCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusLabel_ && event->type() == QEvent::Resize) fitStatus();
  return QWidget::eventFilter(watched, event);
}

void DestinationCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box(rect());
  look::fillRounded(p, box, 12, Palette::primary(a, a_.enabled() ? 0.075 : 0.035));
  QColor line;
  switch (border()) {
    case CardBorder::live: line = withOpacity(Palette::live(), 0.45); break;
    case CardBorder::warning: line = Palette::warning.in(a, 0.45); break;
    case CardBorder::enabled: line = Palette::primary(a, 0.13); break;
    case CardBorder::disabled: line = Palette::primary(a, 0.07); break;
  }
  look::strokeInside(p, box, 12, line, 1);
}

}  // namespace pellavo

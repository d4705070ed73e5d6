#include "app/updater/UpdatePanel.h"

#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdateStatus.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"
#include "support/Paths.h"
#include "studio/widgets/AppIcon.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace pellavo::updater {

namespace {

class Rule : public QWidget {
 public:
  explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::primary(appearanceOf(this), 0.1)); }
};

QLabel* textLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(gfx::uiFont(px, weight));
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, color);
  l->setPalette(palette);
  return l;
}

}  // namespace

std::optional<PrimaryAction> updatePrimaryAction(UpdateCenter& center) {
  const UpdatePhase& p = center.phase();
  UpdateCenter* c = &center;
  if (is<phase::Downloading>(p) || is<phase::Preparing>(p)) return std::nullopt;
  if (is<phase::Failed>(p)) return PrimaryAction{localized("Yeniden Dene"), true, [c] { c->start(); }};
  if (is<phase::Ready>(p)) return PrimaryAction{localized("Yeniden Başlat"), !center.live(), [c] { c->installNow(); }};
  if (is<phase::Manual>(p)) {
    const QString title = center.handInstall() == HandInstall::downloadPage ? localized("İndirme Sayfasını Aç") : localized("Arşivi Göster");
    return PrimaryAction{title, !center.live(), [c] { c->installByHand(); }};
  }
  const auto offer = center.offer();
  if (!offer) return PrimaryAction{localized("İndirme Sayfasını Aç"), false, [c] { c->start(); }};
  const bool fine = !center.systemProblem(*offer);
  const QString title = UpdateCenter::canInstallInApp(*offer) ? localized("Güncelle") : localized("İndirme Sayfasını Aç");
  return PrimaryAction{title, fine, [c] { c->start(); }};
}

QWidget* updatePrimary(UpdateCenter& center, const PrimaryButtonMaker& button) {
  const auto primary = updatePrimaryAction(center);
  if (!primary) return nullptr;
  return button(primary->title, primary->enabled, primary->action);
}

QString updateSubtitle(const Release& release, const QString& runningVersion) {
  QStringList pieces{localized("Şu an %@", runningVersion)};
  if (release.bytes && *release.bytes > 0) pieces << formatBytes(*release.bytes);
  if (release.date) {
    QDateTime when = QDateTime::fromString(*release.date, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(*release.date, Qt::ISODate);
    if (when.isValid()) pieces << calendarText(when, CalendarForm::day, appLocale());
  }
  return pieces.join(QStringLiteral(" · "));
}

UpdatePanel::UpdatePanel(Release release, UpdateCenter& center, QWidget* anchor)
    : QFrame(anchor, Qt::Popup), release_(std::move(release)), center_(center) {
  setFixedWidth(kWidth);
  const Appearance a = appearanceOf(anchor ? anchor : this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 16, 16, 16);
  header->setSpacing(12);
  header->addWidget(new AppIcon(40, this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(textLabel(localized("Pellavo %@", updater::label(release_)), 14, gfx::UiWeight::semibold, Palette::primary(a), this));
  titles->addWidget(textLabel(updateSubtitle(release_, center_.environment().appVersion), 11.5, gfx::UiWeight::regular, Palette::secondary(a), this));
  header->addLayout(titles, 1);
  column->addLayout(header);

  auto* note = textLabel(QString(), 12, gfx::UiWeight::regular, Palette::warning.in(a), this);
  note->setWordWrap(true);
  note->setContentsMargins(16, 0, 16, 12);
  note_ = note;
  column->addWidget(note_);

  const QString notes = release_.notes.value_or(QString()).trimmed();
  if (!notes.isEmpty()) {
    column->addWidget(new Rule(this));
    // 3 points between lines; the notes come from outside, so they are escaped before they become rich text.
    QString html = notes.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    auto* text = textLabel(QStringLiteral("<div style=\"line-height:124%\">") + html + QStringLiteral("</div>"), 12.5,
                           gfx::UiWeight::regular, Palette::primary(a, 0.85), nullptr);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setContentsMargins(16, 16, 16, 16);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (text->heightForWidth(kWidth) <= 200) {
      text->setParent(this);
      column->addWidget(text);
    } else {
      auto* scroll = new QScrollArea(this);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      scroll->setFixedHeight(200);
      scroll->setWidget(text);
      scroll->viewport()->setAutoFillBackground(false);
      text->setAutoFillBackground(false);
      column->addWidget(scroll);
    }
  }
  column->addWidget(new Rule(this));
  auto* status = new UpdateStatus(center_, true, this);
  auto* statusBox = new QVBoxLayout;
  statusBox->setContentsMargins(16, 12, 16, 0);
  statusBox->addWidget(status);
  column->addLayout(statusBox);
  returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
  auto* enter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
  connect(enter, &QShortcut::activated, returnKey_, &QShortcut::activated);
  buttons_ = new QHBoxLayout;
  buttons_->setContentsMargins(12, 12, 12, 12);
  buttons_->setSpacing(8);
  column->addLayout(buttons_);

  connect(&center_, &UpdateCenter::changed, this, &UpdatePanel::rebuildButtons);
  rebuildButtons();
}

QStringList UpdatePanel::buttonTitles() const {
  QStringList titles;
  for (int i = 0; i < buttons_->count(); ++i)
    if (auto* b = qobject_cast<HeaderButton*>(buttons_->itemAt(i)->widget())) titles << b->text();
  return titles;
}

void UpdatePanel::rebuildButtons() {
  const Appearance a = appearanceOf(this);
  auto* note = static_cast<QLabel*>(note_);
  note->setVisible(center_.mandatory());
  note->setText(center_.live() ? localized("Bu sürüm artık desteklenmiyor. Yayın bitince güncelleme ekranı gelecek; şimdi indirebilir, yayın bitince kurabilirsin.")
                               : localized("Bu sürüm artık desteklenmiyor."));
  QPalette palette = note->palette();
  palette.setColor(QPalette::WindowText, Palette::warning.in(a));
  note->setPalette(palette);

  returnKey_->disconnect();
  while (QLayoutItem* item = buttons_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  buttons_->addStretch(1);
  if (is<phase::Downloading>(center_.phase())) {
    auto* stop = new HeaderButton(localized("Durdur"), QString(), false, this);
    connect(stop, &QAbstractButton::clicked, &center_, [c = &center_] { c->reset(); });
    buttons_->addWidget(stop);
  } else if (!center_.mandatory()) {
    auto* later = new HeaderButton(localized("Sonra"), QString(), false, this);
    connect(later, &QAbstractButton::clicked, this, &QWidget::close);
    buttons_->addWidget(later);
  }
  QWidget* primary = updatePrimary(center_, [this](const QString& title, bool enabled, std::function<void()> action) -> QWidget* {
    auto* b = new HeaderButton(title, QString(), true, this);
    b->setEnabled(enabled);
    if (!enabled) {
      auto* dim = new QGraphicsOpacityEffect(b);
      dim->setOpacity(0.45);
      b->setGraphicsEffect(dim);
    }
    connect(b, &QAbstractButton::clicked, this, [action] { action(); });
    if (enabled) connect(returnKey_, &QShortcut::activated, b, &QAbstractButton::click);
    return b;
  });
  if (primary) buttons_->addWidget(primary);
  adjustSize();
}

void UpdatePanel::paintEvent(QPaintEvent*) {
  const Appearance a = appearanceOf(this);
  QPainter p(this);
  p.fillRect(rect(), Palette::raised.in(a));
  p.setPen(QPen(Palette::hairline.in(a), 1));
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pellavo::updater

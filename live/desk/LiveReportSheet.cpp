#include "live/desk/LiveReportSheet.h"

#include "platforms/account/BrowserOpener.h"
#include "live/desk/DeskViews.h"
#include "live/golive/LiveFormatting.h"
#include "live/desk/ReportChart.h"
#include "live/window/PlatformGlyph.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/TextLink.h"
#include "studio/recordcontrols/RecordControls.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace pellavo {

namespace {

constexpr int kSheetWidth = 620;

// A divider inset from the leading edge.
QWidget* insetDivider(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(50, 0, 0, 0);
  auto* line = new Hairline(holder);
  row->addWidget(line);
  holder->setFixedHeight(1);
  return holder;
}

QVBoxLayout* column(QWidget* owner, int spacing) {
  auto* c = new QVBoxLayout(owner);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(spacing);
  return c;
}

}  // namespace

ReportSheetActions ReportSheetActions::system() {
  return {[](const QUrl& url) { (void)openInBrowser(url); }, [](const QString& path) { revealInFileManager(path); }};
}

QString LiveReportSheet::followersLabel(const QString& language) {
  return language == QLatin1String("en") ? QStringLiteral("New followers") : QStringLiteral("Yeni takipçi");
}

LiveReportSheet::LiveReportSheet(LiveReport report, bool fresh, std::function<void()> done, ReportSheetActions actions,
                                 QWidget* parent)
    : QWidget(parent), report_(std::move(report)), fresh_(fresh), onDone_(std::move(done)), actions_(std::move(actions)) {
  setFixedWidth(kSheetWidth);
  setFocusPolicy(Qt::StrongFocus);
  auto* stack = column(this, 0);
  stack->setContentsMargins(24, 22, 24, 20);
  stack->addWidget(header());
  stack->addSpacing(16);
  stack->addWidget(figuresRow());
  if (report_.samples.size() >= 3) {
    stack->addSpacing(18);
    chart_ = new ReportChart(report_, this);
    stack->addWidget(chart_);
  }
  if (QWidget* card = rowsCard()) {
    stack->addSpacing(16);
    stack->addWidget(card);
  }
  stack->addSpacing(20);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  // "Bitti" is each destination's state in the rows above: the button says what it does.
  done_ = new SolidButton(localized("Kapat"), ControlSize::large, this);
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (onDone_) onDone_();
  });
  bottom->addWidget(done_);
  stack->addLayout(bottom);
}

bool LiveReportSheet::failure() const {
  return std::any_of(report_.platforms.begin(), report_.platforms.end(), [](const auto& r) { return r.failed; });
}

QString LiveReportSheet::titleText() const {
  return fresh_ ? localized("Yayın bitti · %@", formatClock(report_.durationSeconds())) : report_.title;
}

QString LiveReportSheet::summaryLine() const {
  if (fresh_) return failure() ? localized("Bir platformda sorun oldu; ayrıntısı aşağıda.") : localized("Bütün hedeflerde bitti.");
  return startText(report_.started, StartForm::full, appLocale()) + QStringLiteral(" · ") +
         formatClock(report_.durationSeconds());
}

QString LiveReportSheet::outcomeSymbol() const {
  if (!fresh_) return QStringLiteral("chart.bar.xaxis");
  return failure() ? QStringLiteral("exclamationmark") : QStringLiteral("checkmark");
}

QList<QPair<QString, QString>> LiveReportSheet::figures() const {
  const QString dash = QStringLiteral("—");
  const auto peak = report_.peakViewers();
  const auto average = report_.averageViewers();
  return {{peak ? formatCount(*peak) : dash, localized("En çok izleyen")},
          {average ? formatCount(*average) : dash, localized("Ortalama izleyen")},
          {formatCount(report_.totalMessages()), localized("Sohbet mesajı")},
          {formatCount(report_.totalFollows()), followersLabel(runningLanguage())}};
}

std::optional<QString> LiveReportSheet::existingRecording() const {
  if (report_.recording && QFileInfo::exists(*report_.recording)) return report_.recording;
  return std::nullopt;
}

QStringList LiveReportSheet::rowTexts() const { return rowTexts_; }
QStringList LiveReportSheet::replayRows() const { return replayRows_; }

QWidget* LiveReportSheet::header() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  Tone tone = !fresh_ ? primaryTone(0.7) : failure() ? adaptiveTone(Palette::warning) : adaptiveTone(Palette::success);
  auto* circle = new Surface(18, [tone](Appearance a) { return withOpacity(tone(a), 0.16); }, box);
  circle->setFixedSize(36, 36);
  auto* inCircle = new QHBoxLayout(circle);
  inCircle->setContentsMargins(0, 0, 0, 0);
  auto* icon = new SymbolView(outcomeSymbol(), 17, tone, QSizeF(36, 36), circle);
  icon->setWeight(gfx::UiWeight::bold);
  inCircle->addWidget(icon);
  row->addWidget(circle);
  auto* texts = new QWidget(box);
  auto* c = column(texts, 3);
  c->addWidget(new DeskLabel(titleText(), 17, gfx::UiWeight::bold, primaryTone(), texts));
  c->addWidget(new DeskLabel(summaryLine(), 12, gfx::UiWeight::regular, secondaryTone(), texts));
  row->addWidget(texts, 1);
  return box;
}

QWidget* LiveReportSheet::figuresRow() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const auto& [value, label] : figures()) {
    auto* tile = new Surface(10, primaryTone(0.05), box);
    auto* c = column(tile, 2);
    c->setContentsMargins(12, 10, 12, 10);
    c->addWidget(new DeskLabel(value, 20, gfx::UiWeight::semibold, primaryTone(), tile));
    c->addWidget(new DeskLabel(label, 11, gfx::UiWeight::regular, secondaryTone(), tile));
    tile->setAccessibleName(value + QLatin1Char(' ') + label);
    row->addWidget(tile, 1);
  }
  return box;
}

QWidget* LiveReportSheet::rowsCard() {
  const auto recording = existingRecording();
  if (report_.platforms.empty() && !recording) return nullptr;
  auto* card = new Surface(10, primaryTone(0.045), this);
  card->setBorder(primaryTone(0.07), 1);
  auto* c = column(card, 0);
  auto rowBox = [card] {
    auto* box = new QWidget(card);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    return std::pair{box, row};
  };
  bool first = true;
  for (const LiveReport::Row& r : report_.platforms) {
    if (!first) c->addWidget(insetDivider(card));
    first = false;
    auto [box, row] = rowBox();
    if (const auto platform = platformFromString(r.platform)) row->addWidget(new PlatformGlyph(*platform, 26, box));
    auto* texts = new QWidget(box);
    auto* t = column(texts, 1);
    t->addWidget(new DeskLabel(r.name, 12.5, gfx::UiWeight::semibold, primaryTone(), texts));
    auto* result = new DeskLabel(r.result, 11, gfx::UiWeight::regular,
                                 r.failed ? fixedTone(Palette::live()) : secondaryTone(), texts);
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    t->addWidget(result);
    row->addWidget(texts, 1);
    rowTexts_ << r.name << r.result;
    if (r.link && !r.failed) {
      auto* replay = new TextLink(localized("Tekrarı Aç"), 12, box);
      const QUrl link = *r.link;
      connect(replay, &QAbstractButton::clicked, this, [this, link] {
        if (actions_.openLink) actions_.openLink(link);
      });
      row->addWidget(replay);
      replayRows_ << r.platform;
    }
    c->addWidget(box);
  }
  if (recording) {
    if (!report_.platforms.empty()) c->addWidget(insetDivider(card));
    auto [box, row] = rowBox();
    auto* well = new Surface(7, primaryTone(0.08), box);
    well->setFixedSize(26, 26);
    auto* inWell = new QHBoxLayout(well);
    inWell->setContentsMargins(0, 0, 0, 0);
    inWell->addWidget(new SymbolView(QStringLiteral("film"), 14, primaryTone(), QSizeF(26, 26), well));
    row->addWidget(well);
    auto* texts = new QWidget(box);
    auto* t = column(texts, 1);
    t->addWidget(new DeskLabel(localized("Kayıt"), 12.5, gfx::UiWeight::semibold, primaryTone(), texts));
    const QString name = QFileInfo(*recording).fileName();
    auto* file = new DeskLabel(name, 11, gfx::UiWeight::regular, secondaryTone(), texts);
    file->setText(QFontMetrics(file->font()).elidedText(name, Qt::ElideMiddle, 360));
    file->setToolTip(*recording);
    t->addWidget(file);
    row->addWidget(texts, 1);
    auto* reveal = new TextLink(localized("Dosya Yöneticisinde Göster"), 12, box);
    const QString path = *recording;
    connect(reveal, &QAbstractButton::clicked, this, [this, path] {
      if (actions_.reveal) actions_.reveal(path);
    });
    row->addWidget(reveal);
    rowTexts_ << localized("Kayıt") << name;
    c->addWidget(box);
  }
  return card;
}

void LiveReportSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    done_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace pellavo

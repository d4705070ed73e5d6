/*
 * Builds two widgets that mirror LiveCenter's state as rows of labels. Each has a refresh() that
 * runs once at construction and again on change signals, throws the old rows away and lays out new
 * ones. Beside the widgets they keep the shown strings, which the accessors return without
 * searching the layout. QualitySection skips the rebuild when its strings are unchanged, while
 * HealthSection rebuilds on every refresh.
 */
#include "live/window/SettingsSections.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PaneRules.h"
#include "live/window/PlatformGlyph.h"
#include "live/window/RecordFolderRow.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// Starts in the primary colour; callers recolour afterwards with setColour(). A null parent is
// fine for labels put in a row layout, because adding that layout to the section's layout
// reparents them.
TintLabel* text(const QString& value, double px, QWidget* parent, gfx::UiWeight weight = gfx::UiWeight::regular) {
  auto* label = new TintLabel(value, px, [](Appearance a) { return Palette::primary(a); }, parent);
  label->setFont(gfx::uiFont(px, weight));
  return label;
}

// Deleting a layout does not delete the widgets it arranges, so nested layouts are emptied first.
// A nested layout is its own item and goes with `delete item`; for layouts and spacers widget() is
// null and deleting it does nothing.
void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->layout()) clear(item->layout());
    delete item->widget();
    delete item;
  }
}

class Dot : public QWidget {
 public:
  // The colour is fixed for the dot's life; a new state shows because HealthSection's refresh()
  // makes a new dot.
  Dot(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(6, 6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(rect());
  }

 private:
  QColor colour_;
};

}  // namespace

QualitySection::QualitySection(LiveCenter& lc, QWidget* parent) : QWidget(parent), lc_(lc) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(text(localized("Kalite"), 12, this, gfx::UiWeight::semibold));
  auto* hint = text(localized("Kaliteyi görmek için bir platform seç."), 12, this);
  hint->setColour(TintLabel::secondary());
  hint_ = hint;
  column->addWidget(hint_);
  auto* rowsBox = new QWidget(this);
  rows_ = new QVBoxLayout(rowsBox);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(4);
  column->addWidget(rowsBox);
  auto* footer = text(localized("Kalite, çıktı çözünürlüğüne (Ayarlar › Çıktı) ve platformların sınırına göre seçilir."),
                      11, this);
  footer->setWordWrap(true);
  column->addWidget(footer);
  auto* kick = text(localized("Kick, küçük kanallarda izleyiciye en fazla 720p gösterir; 1080p kanal büyüdükçe "
                              "kendiliğinden açılır."),
                    11, this);
  kick->setWordWrap(true);
  kickNote_ = kick;
  column->addWidget(kickNote_);
  footer->setColour(TintLabel::secondary());
  kick->setColour(TintLabel::secondary());
  connect(&lc_, &LiveCenter::changed, this, &QualitySection::refresh);
  // The plan depends on which destinations are switched on, so the accounts' own signals are
  // needed besides LiveCenter's.
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &QualitySection::refresh);
  refresh();
}

void QualitySection::refresh() {
  const QList<Platform> platforms = enabledPlatforms(lc_);
  QList<QPair<QString, QString>> shown;
  for (const QualityRow& row : qualityRows(lc_.planRenditions(platforms))) shown.append({row.label, row.quality});
  // Both visibilities are set before the early return below, since the set of platforms can change
  // while the rows stay the same.
  hint_->setVisible(shown.isEmpty());
  kickNote_->setVisible(platforms.contains(Platform::kick));
  // Keeps the existing labels when a change signal did not alter the plan's texts. On the first
  // call with nothing planned both lists are empty and the hint alone is shown.
  if (shown == shown_) return;
  shown_ = shown;
  clear(rows_);
  for (const auto& row : shown_) {
    auto* line = new QHBoxLayout;
    line->addWidget(text(row.first, 12, nullptr));
    line->addStretch(1);
    auto* value = text(row.second, 12, nullptr, gfx::UiWeight::medium);
    line->addWidget(value);
    rows_->addLayout(line);
  }
}

QList<QPair<QString, QString>> QualitySection::rows() const { return shown_; }
// isHidden() reports the section's own choice even when the popover is closed; isVisible() would
// then be false.
bool QualitySection::showsHint() const { return !hint_->isHidden(); }
bool QualitySection::showsKickNote() const { return !kickNote_->isHidden(); }

// `lc` and `links` are held by reference and must outlive the section. `chatStatus` is polled
// during refresh(), so a new chat state appears with the next LiveCenter change.
HealthSection::HealthSection(LiveCenter& lc, const LiveWindowServices& links,
                             std::function<std::optional<QString>(Platform)> chatStatus, QWidget* parent)
    : QWidget(parent), lc_(lc), links_(links), chatStatus_(std::move(chatStatus)) {
  auto* column = new QVBoxLayout(this);
  // The popover sets its content at its very edge; the section keeps the
  // settings popover's margin so its right-aligned figures do not touch it.
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(10);
  column->addWidget(text(localized("Yayın durumu"), 12, this, gfx::UiWeight::semibold));
  auto* box = new QWidget(this);
  rows_ = new QVBoxLayout(box);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(10);
  column->addWidget(box);
  column->addStretch(1);
  connect(&lc_, &LiveCenter::changed, this, &HealthSection::refresh);
  refresh();
}

void HealthSection::refresh() {
  // The rows and the stored strings are emptied together, so a platform that has left the status
  // map leaves nothing behind in the accessors.
  clear(rows_);
  platforms_.clear();
  texts_.clear();
  recording_.reset();
  // Walking the fixed platform list, not the status map, sets the row order. A platform without a
  // status entry gets no row.
  for (Platform p : kAllPlatforms) {
    const auto it = lc_.broadcast().status().find(p);
    if (it == lc_.broadcast().status().end()) continue;
    const LiveStatus& s = it->second;
    platforms_.append(p);
    // A reference into the map: it stays valid because no other key is inserted until the next
    // pass.
    QStringList& texts = texts_[p];
    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    row->addWidget(new PlatformGlyph(p, 20, nullptr), 0, Qt::AlignTop);
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // Failure wins over ok, and a status that is neither gets the warning colour. The appearance
    // is taken from the section because the dot has no parent yet.
    titleRow->addWidget(new Dot(s.failed ? Palette::live() : s.ok ? Palette::on() : Palette::warning.in(appearanceOf(this)), nullptr));
    titleRow->addWidget(text(healthTitle(p), 12, nullptr, gfx::UiWeight::semibold));
    titleRow->addStretch(1);
    texts << healthTitle(p);
    left->addLayout(titleRow);
    auto* status = text(healthStatusText(s), 10.5, nullptr);
    status->setWordWrap(true);
    status->setColour(s.failed ? TintLabel::live() : TintLabel::secondary());
    left->addWidget(status);
    texts << status->text();
    if (s.verticalText) {
      auto* vertical = text(localized("Dikey · %@", *s.verticalText), 10.5, nullptr);
      // A failed vertical stream is a warning, milder than the live colour used above when the
      // destination itself has failed.
      vertical->setColour(s.verticalFailed ? TintLabel::warning() : TintLabel::secondary());
      left->addWidget(vertical);
      texts << vertical->text();
    }
    // Adds a warning line to the widget column and to the stored texts in one step, so the two
    // cannot drift apart.
    const auto warn = [&](const QString& said) {
      auto* line = text(said, 10.5, nullptr);
      line->setWordWrap(true);
      line->setColour(TintLabel::warning());
      left->addWidget(line);
      texts << said;
    };
    if (s.encoding) warn(*s.encoding);
    if (s.note) warn(*s.note);
    // Without a chat reader healthChatLine() is given none and decides whether there is a line at
    // all.
    if (const auto chat = healthChatLine(chatStatus_ ? chatStatus_(p) : std::nullopt)) warn(*chat);
    row->addLayout(left, 1);
    row->addSpacing(4);
    // The rate, audience and dropped frames appear only while the connection is ok; otherwise the
    // right-hand column is left out.
    if (s.ok) {
      auto* stats = new QVBoxLayout;
      stats->setSpacing(1);
      // Kilobits to megabits with one decimal: 4530 becomes "4.5".
      const QString rate = localized("%@ Mbit/sn", QString::asprintf("%.1f", s.kbps / 1000));
      stats->addWidget(text(rate, 10.5, nullptr, gfx::UiWeight::medium), 0, Qt::AlignRight);
      texts << rate;
      QStringList figures;
      // The test is for presence, not size, so a reported count of 0 still makes a figure while an
      // unreported one is left out.
      if (s.viewers) figures << QStringLiteral("👁 ") + compactCount(*s.viewers);
      if (s.views) figures << QStringLiteral("▶ ") + compactCount(*s.views);
      if (!figures.isEmpty()) {
        auto* line = text(figures.join(QStringLiteral("  ")), 10.5, nullptr);
        line->setToolTip(localized("Şu an izleyen"));
        stats->addWidget(line, 0, Qt::AlignRight);
        // Adds the figures as separate entries, although on screen they share one line.
        texts << figures;
      }
      if (s.dropped > 0) {
        auto* dropped = text(localized("%lld kare atlandı", s.dropped), 10.5, nullptr);
        dropped->setColour(TintLabel::warning());
        stats->addWidget(dropped, 0, Qt::AlignRight);
        texts << dropped->text();
      }
      row->addLayout(stats);
      row->setAlignment(stats, Qt::AlignTop);  // the rate on the name's line
    }
    if (s.link) {
      auto* open = new QPushButton(QStringLiteral("↗"), nullptr);
      open->setFixedSize(24, 24);
      open->setToolTip(localized("Yayını tarayıcıda aç"));
      // Copied because `s` refers into the broadcast's status, which may have changed by the time
      // the button is clicked.
      const QUrl link = *s.link;
      connect(open, &QPushButton::clicked, this, [this, link] {
        if (links_.openLink) links_.openLink(link);
      });
      row->addWidget(open, 0, Qt::AlignTop);
    }
    rows_->addLayout(row);
  }
  // A recording address alone is not enough: the line also needs the live phase, so it goes away
  // once the broadcast is no longer live.
  if (lc_.recordingURL() && lc_.broadcast().phase().isLive()) {
    recording_ = localized("Kaydediliyor: %@", lc_.recordingURL()->fileName());
    auto* line = text(*recording_, 10.5, nullptr);
    // The tooltip gives the folder alone: a file in "/home/user/Videos/Pellavo" shows
    // "~/Videos/Pellavo" when home is "/home/user".
    line->setToolTip(homeAbbreviated(QFileInfo(lc_.recordingURL()->toLocalFile()).absolutePath()));
    rows_->addWidget(line);
  }
  // The notice does not depend on the live phase, so it can still be read after the broadcast. It
  // is not part of recordingLine().
  if (const auto notice = lc_.recordNotice()) {
    auto* line = text(QStringLiteral("⚠ ") + *notice, 10.5, nullptr);
    line->setWordWrap(true);
    rows_->addWidget(line);
  }
}

QList<Platform> HealthSection::platforms() const { return platforms_; }
// value() gives an empty list for a platform without a row and does not insert one.
QStringList HealthSection::rowTexts(Platform platform) const { return texts_.value(platform); }
std::optional<QString> HealthSection::recordingLine() const { return recording_; }

}  // namespace pellavo

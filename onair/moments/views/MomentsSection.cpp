/*
 * Shows a header, then a tile for each moment that is fired and a row for each that is held, or a
 * card when there are neither. rebuild() replaces the whole content_ from the centre, on a
 * revision change and when the voice setting differs from the one it was built with. Hiding a
 * moment from its menu sets reflowNext_, which makes the next rebuild note the old places and lets
 * reflow() slide the remaining parts into the new ones. showEvent() also starts the demonstration
 * a launch option asks for.
 */
#include "onair/moments/views/MomentsSection.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/views/MomentCell.h"
#include "onair/moments/views/MomentRemoval.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelGear.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/StudioMotion.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace pellavo {

namespace {

// Process-wide: a launch option's demonstration, which runs once a process.
bool demonstrationRan = false;

// The card shown when no moment is: a symbol tile, two lines and a chevron.
class MomentsEmptyCard : public QAbstractButton {
 public:
  MomentsEmptyCard(QString symbol, QString title, QString subtitle, QWidget* parent)
      : QAbstractButton(parent), symbol_(std::move(symbol)), title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both lines are painted by hand and the button has no text of its own, so assistive tools
    // need this name.
    setAccessibleName(title_);
  }
  QSize sizeHint() const override { return {240, 46}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The pressable look: a touch smaller while down.
    if (isDown()) {
      // Half of the 2 percent shrink is moved in on each side, so the card shrinks about its
      // centre: at width 240 the middle stays at 2.4 + 0.98 × 120 = 120.
      p.translate(width() * 0.01, height() * 0.01);
      p.scale(0.98, 0.98);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.06 / 0.85));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    const QRectF tile(10, (height() - 28) / 2.0, 28, 28);
    p.setBrush(Palette::primary(a, 0.07 / 0.85));
    p.drawRoundedRect(tile, 7, 7);
    const double side = gfx::symbolBoxForText(13);
    gfx::drawSymbol(p, QRectF(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side), symbol_,
                    Palette::secondary(a), gfx::UiWeight::semibold);
    const double x = tile.right() + 10;
    // The elided lines keep 24 points clear at the right, where the chevron is drawn: at width 240
    // the text starts at 48 and has 168.
    const double room = width() - x - 10 - 14;
    const QFont titleFont = gfx::uiFont(12, gfx::UiWeight::semibold);
    const QFont subFont = gfx::uiFont(10.5);
    const double lineH = QFontMetricsF(titleFont).height(), subH = QFontMetricsF(subFont).height();
    const double top = (height() - lineH - 2 - subH) / 2;
    p.setFont(titleFont);
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(x, top, room, lineH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, room));
    p.setFont(subFont);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, top + lineH + 2, room, subH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subFont).elidedText(subtitle_, Qt::ElideRight, room));
    const double chevron = gfx::symbolBoxForText(10);
    gfx::drawSymbol(p, QRectF(width() - 10 - chevron, (height() - chevron) / 2, chevron, chevron),
                    gfx::symbol("chevron.right"), Palette::tertiary(a), gfx::UiWeight::bold);
  }

 private:
  QString symbol_, title_, subtitle_;
};

QString shortcutHint() {
  const auto alt = [](Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::AltModifier, key)).toString(QKeySequence::NativeText);
  };
  return alt(Qt::Key_1) + QString::fromUtf8(" – ") + alt(Qt::Key_9);
}

double optionSeconds(const QHash<QString, QString>& options, const QString& key, double fallback) {
  bool ok = false;
  const double v = options.value(key).toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

}  // namespace

bool MomentsSection::demonstrated() { return demonstrationRan; }

MomentsSection::MomentsSection(MomentCenter& mc, std::function<void()> onConfigure, std::function<void()> onOpenStore,
                               QWidget* parent)
    : QWidget(parent), mc_(mc), onConfigure_(std::move(onConfigure)), onOpenStore_(std::move(onOpenStore)) {
  setObjectName(QStringLiteral("momentsSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* gear = new PanelGear(localized("Anların sırası, görünürlüğü, sözleri ve ekran yazıları"), this);
  connect(gear, &QAbstractButton::clicked, this, [this] {
    if (onConfigure_) onConfigure_();
  });
  auto* header = new PanelHeader(localized("ANLAR"), shortcutHint(), gear, this);
  header->setToolTip(
      localized("Canlı kurgu efektleri: ani zoom, sarsıntı, kare dondurma ve sesleri. Zoom yüzünü kendisi bulur."));
  column->addWidget(header);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  column->addLayout(body_);
  connect(&mc_, &MomentCenter::revisionChanged, this, &MomentsSection::rebuild);
  // Voice phrases change the tiles' height; other settings only what they show.
  connect(&mc_, &MomentCenter::settingsChanged, this, [this] {
    if (mc_.voice() != builtWithVoice_) rebuild();
    else if (content_) content_->update();
  });
  rebuild();
}

QList<MomentCell*> MomentsSection::cells() const {
  // Searches the present content only: replaced content may still be waiting for its deletion and
  // would add its tiles a second time.
  return content_ ? content_->findChildren<MomentCell*>() : QList<MomentCell*>{};
}

QList<MomentHoldRow*> MomentsSection::holdRows() const {
  return content_ ? content_->findChildren<MomentHoldRow*>() : QList<MomentHoldRow*>{};
}

void MomentsSection::rebuild() {
  std::map<QString, QPoint> before;
  if (std::exchange(reflowNext_, false) && content_) {
    // Kept in the section's coordinates, because the parent in which the tiles are placed is about
    // to be replaced.
    for (MomentCell* cell : cells()) before[cell->moment().id] = cell->mapTo(this, QPoint());
    for (MomentHoldRow* row : holdRows()) before[row->moment().id] = row->mapTo(this, QPoint());
  }
  if (content_) {
    // Hidden first, so a hold row that is being pressed lets its moment go.
    content_->hide();
    // Deferred, as a rebuild can start from an action of a menu that is a child of a tile in this
    // very content; deleting it at once would destroy the menu while its action is still running.
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  builtWithVoice_ = mc_.voice();
  const std::vector<Moment> fire = mc_.fireMoments();
  const std::vector<Moment> holds = mc_.holdMoments();
  card_ = Card::none;
  if (fire.empty() && holds.empty()) {
    // Nothing is left to show: with no moments at all the card leads to the store, otherwise they
    // are all hidden and it leads to the settings.
    const bool store = mc_.allMoments().empty();
    card_ = store ? Card::store : Card::hidden;
    auto* card = store ? new MomentsEmptyCard(gfx::symbol("sparkles"), localized("Mağazadan an ekle"),
                                              localized("Bum, Konfeti ve dahası; ücretsiz"),
                                              content_)
                       : new MomentsEmptyCard(gfx::symbol("eye.slash"), localized("Bütün anlar gizli"),
                                              localized("Ayarlar › Anlar'dan göstermek istediklerini işaretle"),
                                              content_);
    card->setObjectName(QStringLiteral("momentsCard"));
    card->setToolTip(store ? localized("Mağaza › Anlar") : localized("Ayarlar › Anlar"));
    connect(card, &QAbstractButton::clicked, this, [this, store] {
      const auto& go = store ? onOpenStore_ : onConfigure_;
      if (go) go();
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(card);
    column->addLayout(row);
  }
  if (!fire.empty()) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Equal stretch on all three columns keeps a lone tile at about a third of the width instead
    // of letting it fill the row.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    for (size_t i = 0; i < fire.size(); ++i) {
      // Only the first nine tiles get a number: i = 0 gives 1, i = 8 gives 9 and i = 9 gives none.
      const std::optional<int> index = i < 9 ? std::optional<int>(static_cast<int>(i) + 1) : std::nullopt;
      auto* cell = new MomentCell(fire[i], index, mc_.voice(), mc_, content_);
      cell->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(cell, &QWidget::customContextMenuRequested, this, [this, cell](const QPoint& at) {
        QMenu* menu = menuFor(cell->moment(), cell);
        // popup() returns at once, so the menu lives on the heap and frees itself on closing;
        // otherwise each right click would leave one behind on the tile.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(cell->mapToGlobal(at));
      });
      grid->addWidget(cell, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    column->addLayout(grid);
  }
  for (const Moment& m : holds) {
    auto* row = new MomentHoldRow(m, mc_, content_);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row](const QPoint& at) {
      QMenu* menu = menuFor(row->moment(), row);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(row->mapToGlobal(at));
    });
    auto* line = new QHBoxLayout;
    line->setContentsMargins(10, 6, 10, 0);
    line->addWidget(row);
    column->addLayout(line);
  }
  body_->addWidget(content_);
  updateGeometry();
  if (!before.empty()) reflow(before);
}

void MomentsSection::reflow(const std::map<QString, QPoint>& before) {
  // Laid out now, so the new places are known: a layout leaves out a widget
  // that is only waiting to be shown.
  content_->show();
  // The outer layout gives content_ its size first; only then can its own layout put the tiles in
  // their final places.
  layout()->activate();
  content_->layout()->activate();
  const auto slide = [&](QWidget* w, const QString& id) {
    const auto was = before.find(id);
    // A moment that was not shown before has nowhere to come from and simply appears in its place.
    if (was == before.end()) return;
    const QPoint home = w->pos();
    // Old place minus new one: a tile that was at x 110 and is now at 10 gets 100, so it starts
    // 100 to the right of home and slides until the offset is 0.
    const QPoint from = was->second - w->mapTo(this, QPoint());
    if (from.isNull()) return;
    w->move(home + from);
    animate(w, "reflow", QPointF(from), QPointF(), StudioMotion::snappy, [w, home](const QVariant& v) {
      w->move(home + v.toPointF().toPoint());
    });
  };
  for (MomentCell* cell : cells()) slide(cell, cell->moment().id);
  for (MomentHoldRow* row : holdRows()) slide(row, row->moment().id);
}

QMenu* MomentsSection::menuFor(const Moment& moment, QWidget* parent) {
  auto* menu = new QMenu(parent);
  QString play = localized("Çal");
  if (moment.hold) {
    // Whatever the label says, the action below makes the same fire(id) call. The seconds are
    // rounded down, so 2.9 reads as 2.
    play = mc_.held().contains(moment.id)
               ? localized("Durdur")
               : localized("%lld Saniye Çal", static_cast<long long>(std::floor(moment.duration)));
  }
  // Copied, because the reference may belong to a tile or row that a rebuild replaces while the
  // menu is open.
  const QString id = moment.id;
  menu->addAction(play, this, [this, id] { mc_.fire(id); });
  menu->addSeparator();
  menu->addAction(localized("Önizleme'den Gizle"), this, [this, id] {
    // Set before the call, because the rebuild that uses it can run inside setHidden().
    reflowNext_ = true;
    mc_.setHidden(id, true);
  });
  menu->addAction(localized("Anları Düzenle…"), this, [this] {
    if (onConfigure_) onConfigure_();
  });
  menu->addSeparator();
  menu->addAction(localized("Kaldır…"), this, [this, moment] { askRemoval(moment); });
  return menu;
}

void MomentsSection::askRemoval(const Moment& moment) {
  // An open dialog is rejected before removing_ is set: its finished handler clears removing_, and
  // in the other order it would wipe out the new value.
  if (dialog_) dialog_->reject();
  removing_ = moment;
  const bool fromStore = mc_.storeCreatorKnown(moment.id);
  dialog_ = new MomentRemoval(moment, fromStore, mc_, window());
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog_, &QDialog::finished, this, [this] { removing_.reset(); });
  dialog_->open();
}

void MomentsSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  demonstrate(uiSnapshotOptions());
}

void MomentsSection::demonstrate(const QHash<QString, QString>& options) {
  if (!options.contains(QStringLiteral("moment")) || demonstrationRan) return;
  // Set before the timer goes off, so showing the section again, or a second section, schedules
  // nothing more.
  demonstrationRan = true;
  const double at = optionSeconds(options, QStringLiteral("momentat"), 5.5);
  const double forSeconds = optionSeconds(options, QStringLiteral("momentfor"), 6.0);
  const QString id = options.value(QStringLiteral("moment"));
  MomentCenter* mc = &mc_;
  // Seconds become milliseconds, 5.5 giving 5500. The timer hangs on the centre and captures
  // nothing of the section, so it still goes off, and a hold is still released, after the section
  // has been destroyed.
  QTimer::singleShot(static_cast<int>(at * 1000), mc, [mc, id, forSeconds] {
    // Looked up when the timer goes off, so a moment that arrives in the meantime is found; an id
    // that is still unknown goes to fire().
    const auto moment = mc->moment(id);
    if (moment && moment->hold) {
      mc->hold(id, true, QStringLiteral("deneme"));
      QTimer::singleShot(static_cast<int>(forSeconds * 1000), mc,
                         [mc, id] { mc->hold(id, false, QStringLiteral("deneme")); });
    } else {
      mc->fire(id);
    }
  });
}

}  // namespace pellavo

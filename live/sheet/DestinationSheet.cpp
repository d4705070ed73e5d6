/*
 * Lets the user pick a streaming platform and set up its account, in two pages of one stacked
 * layout. The choice page only marks a platform; proceeding builds a fresh set-up page for it, and
 * a sheet opened on a given platform starts there with no way back. Changes of the account and of
 * the broadcast phase refresh the bottom bar, and a newly arrived sign-in token switches the
 * destination on and closes the sheet after a delay. Every way of closing ends in cancel(), which
 * reports to the owner once.
 */
#include "live/sheet/DestinationSheet.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/sheet/SetupPieces.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// The order here is the order on screen: these four fill a grid of two columns, the six below a
// grid of three.
constexpr Platform kAccountPlatforms[] = {Platform::youtube, Platform::twitch, Platform::kick, Platform::x};
constexpr Platform kKeyPlatforms[] = {Platform::tiktok,   Platform::instagram, Platform::facebook,
                                      Platform::linkedin, Platform::telegram,  Platform::rumble};

// One platform on the choice step: a large card, a tile or the custom row.
class ChoiceButton : public QAbstractButton {
 public:
  enum class Kind { card, tile, row };
  ChoiceButton(Platform platform, Kind kind, const LiveCenter& lc, const Platform& choice, QWidget* parent)
      : QAbstractButton(parent), platform_(platform), kind_(kind), lc_(lc), choice_(choice) {
    setCursor(Qt::PointingHandCursor);
    setText(shownName(platform));
    setFixedHeight(kind == Kind::card ? 64 : 48);
    setMinimumWidth(100);
  }
  Platform platform() const { return platform_; }
  bool selected() const { return choice_ == platform_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const double radius = kind_ == Kind::card ? 12 : 10;
    if (selected()) {
      look::fillRounded(p, box, radius, Palette::ink.in(a, 0.12));
      look::strokeInside(p, box, radius, Palette::ink.in(a), 1.5);
    } else {
      look::fillRounded(p, box, radius, Palette::primary(a, 0.045 / 0.85));
      look::strokeInside(p, box, radius, Palette::primary(a, 0.09 / 0.85), 1);
    }
    // Read from the account at each paint and not stored, so a repaint is enough to show a changed
    // state.
    const bool ready = lc_.destinations().account(platform_).isReady();
    const double glyph = kind_ == Kind::card ? 36 : 26;
    const double pad = kind_ == Kind::card ? 14 : 11;
    drawPlatformGlyph(p, QRectF(pad, (height() - glyph) / 2, glyph, glyph), platform_);
    const double x = pad + glyph + (kind_ == Kind::card ? 12 : 9);
    // The ready mark stands beside the name's row: the line under it keeps the full width.
    const double lineRight = width() - pad;
    // Only the name gives up room for the check mark. On a tile 160 wide, text starts at 11 + 26 +
    // 9 = 46 and the line may run to 149, while the name stops at 131.
    const double right = lineRight - (ready && kind_ != Kind::card ? 18 : 0);
    QString name = kind_ == Kind::row ? localized("Özel RTMP sunucusu") : shownName(platform_);
    QString line = kind_ == Kind::row ? localized("Kendi sunucun ya da listede olmayan bir platform")
                                      : capabilityLine(platform_);
    const QFont nameFont = gfx::uiFont(kind_ == Kind::card ? 13.5 : 12.5, gfx::UiWeight::semibold);
    const QFont lineFont = gfx::uiFont(kind_ == Kind::tile ? 10.5 : 11);
    const double nameH = kind_ == Kind::card ? 19 : 17;
    const double lineH = 15;
    // Centres the two text rows and the one pixel between them: a card gives (64 - 19 - 15 - 1) /
    // 2 = 14.5, the lower kinds (48 - 17 - 15 - 1) / 2 = 7.5.
    const double top = (height() - nameH - lineH - 1) / 2;
    p.setFont(nameFont);
    p.setPen(Palette::primary(a));
    const QFontMetricsF nm(nameFont);
    name = nm.elidedText(name, Qt::ElideRight, right - x);
    p.drawText(QRectF(x, top, right - x, nameH), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (ready && kind_ == Kind::card) {
      const QFont badgeFont = gfx::uiFont(9.5, gfx::UiWeight::semibold);
      const QString badge = localized("Bağlı");
      const double bw = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 12;
      // The pill follows the name as drawn, so its place is measured after the name has been
      // shortened.
      const QRectF pill(x + nm.horizontalAdvance(name) + 7, top + (nameH - 16) / 2, bw, 16);
      look::fillRounded(p, pill, 8, Palette::success.in(a, 0.15));
      p.setFont(badgeFont);
      p.setPen(Palette::success.in(a));
      p.drawText(pill, Qt::AlignCenter, badge);
    }
    p.setFont(lineFont);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, top + nameH + 1, lineRight - x, lineH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(lineFont).elidedText(line, Qt::ElideRight, lineRight - x));
    if (ready && kind_ != Kind::card) {
      const double side = gfx::symbolBoxForText(12);
      gfx::drawSymbol(p, QRectF(width() - pad - side, top + (nameH - side) / 2, side, side),
                      QStringLiteral("checkmark.circle.fill"), Palette::success.in(a));
    }
  }

 private:
  Platform platform_;
  Kind kind_;
  const LiveCenter& lc_;
  // A reference to the sheet's own choice, shared by all the buttons: changing that one value and
  // repainting moves the selection. The sheet must therefore outlive its buttons.
  const Platform& choice_;
};

// Lays out a bottom bar from left to right. A null item stands for a stretch, so {cancel, nullptr,
// continue_} puts one button at each end. The layout makes the new row the parent of the items.
QWidget* bar(QWidget* parent, std::initializer_list<QWidget*> items) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(20, 12, 20, 16);
  layout->setSpacing(10);
  for (QWidget* item : items) {
    if (item) layout->addWidget(item);
    else layout->addStretch(1);
  }
  return row;
}

}  // namespace

// Falls back to timers of its own when none are handed in, so links_.timers can be used without a
// check later. The choice page is built even when the sheet opens on a platform, and before
// setPlatform, which picks one of the two pages.
DestinationSheet::DestinationSheet(LiveCenter& lc, std::optional<Platform> start, std::function<void()> done,
                                   Services links, QWidget* parent)
    : QWidget(parent), lc_(lc), start_(start), done_(std::move(done)), links_(std::move(links)) {
  if (!links_.timers) {
    ownTimers_ = std::make_unique<QtSwitcherTimers>();
    links_.timers = ownTimers_.get();
  }
  setFixedWidth(560);
  setMinimumHeight(470);
  setFocusPolicy(Qt::StrongFocus);
  steps_ = new QStackedLayout(this);
  buildChoice();
  setPlatform(start_);
}

// Tells a close that is still waiting on a timer that this sheet has gone.
DestinationSheet::~DestinationSheet() { *alive_ = false; }

void DestinationSheet::buildChoice() {
  choicePage_ = new QWidget(this);
  auto* column = new QVBoxLayout(choicePage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* body = new QWidget(choicePage_);
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(20, 20, 20, 4);
  inner->setSpacing(10);
  auto* title = new TintLabel(localized("Hedef ekle"), 17, [](Appearance a) { return Palette::primary(a); }, body);
  title->setFont(gfx::uiFont(17, gfx::UiWeight::bold));
  inner->addWidget(title);
  inner->addWidget(noteLabel(localized("Bir kez bağlarsın, listende kalır; her yayında açıp kapatırsın."), 12.5, body));
  inner->addSpacing(4);
  // The platform is copied into the click handler. The object name, made from the platform's text
  // form, lets a button be found by name.
  const auto addButton = [this](ChoiceButton* b) {
    connect(b, &QAbstractButton::clicked, this, [this, p = b->platform()] { choose(p); });
    b->setObjectName(QStringLiteral("choice-") + toString(b->platform()));
  };
  auto* cards = new QGridLayout;
  cards->setSpacing(10);
  int i = 0;
  for (Platform p : kAccountPlatforms) {
    auto* b = new ChoiceButton(p, ChoiceButton::Kind::card, lc_, choice_, body);
    addButton(b);
    // Fills row by row: the third card (i = 2) lands in row 1, column 0.
    cards->addWidget(b, i / 2, i % 2);
    ++i;
  }
  inner->addLayout(cards);
  inner->addSpacing(4);
  auto* keyLabel = new TintLabel(localized("Yayın anahtarıyla"), 11.5, TintLabel::secondary(), body, gfx::UiWeight::semibold);
  inner->addWidget(keyLabel);
  auto* tiles = new QGridLayout;
  tiles->setSpacing(8);
  i = 0;
  for (Platform p : kKeyPlatforms) {
    auto* b = new ChoiceButton(p, ChoiceButton::Kind::tile, lc_, choice_, body);
    addButton(b);
    tiles->addWidget(b, i / 3, i % 3);
    ++i;
  }
  inner->addLayout(tiles);
  auto* custom = new ChoiceButton(Platform::custom, ChoiceButton::Kind::row, lc_, choice_, body);
  addButton(custom);
  inner->addWidget(custom);
  auto* note = new QHBoxLayout;
  note->setSpacing(6);
  note->addWidget(new SetupSymbol(QStringLiteral("lock.fill"), 11, TintLabel::secondary()));
  note->addWidget(noteLabel(localized("Bir platformda giriş sayfası tarayıcında açılır; şifren Pellavo'ya hiç gelmez."),
                            11.5),
                  1);
  inner->addLayout(note);
  inner->addStretch(1);
  column->addWidget(body, 1);
  auto* cancel = new QPushButton(localized("Vazgeç"), choicePage_);
  cancel->setObjectName(QStringLiteral("cancel"));
  connect(cancel, &QPushButton::clicked, this, &DestinationSheet::cancel);
  continue_ = new SolidButton(continueText(), ControlSize::large, choicePage_);
  continue_->setObjectName(QStringLiteral("continue"));
  connect(continue_, &QAbstractButton::clicked, this, &DestinationSheet::proceed);
  column->addWidget(bar(choicePage_, {cancel, nullptr, continue_}));
  steps_->addWidget(choicePage_);
}

// Replaces the set-up page with a new one for platform_, or just removes it when no platform is
// set. It reads platform_ and start_, so setPlatform stores the platform first.
void DestinationSheet::buildSetup() {
  if (setupPage_) {
    steps_->removeWidget(setupPage_);
    // Deleted later and not at once, because the call can come from a click on the back button,
    // which sits inside this very page.
    setupPage_->deleteLater();
    setupPage_ = nullptr;
    setup_ = nullptr;
  }
  // This link has the sheet as its receiver and would survive the page, so it is cut by hand.
  // Otherwise the account set up before would go on driving this sheet.
  QObject::disconnect(accountLink_);
  if (!platform_) return;
  PlatformAccount& a = lc_.destinations().account(*platform_);
  setupPage_ = new QWidget(this);
  auto* column = new QVBoxLayout(setupPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  backButton_ = nullptr;
  // The bar above the set-up holds the way back to the choice; a sheet opened
  // on one platform has none, and no empty band either.
  if (!start_) {
    auto* top = new QWidget(setupPage_);
    top->setFixedHeight(22 + 12);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(14, 12, 14, 0);
    auto* back = new QPushButton(QStringLiteral("‹ ") + localized("Hedefler"), top);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    back->setToolTip(localized("Geri"));
    connect(back, &QPushButton::clicked, this, &DestinationSheet::back);
    topRow->addWidget(back);
    topRow->addStretch(1);
    column->addWidget(top);
    backButton_ = back;
  }
  scroll_ = new QScrollArea(setupPage_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A set-up taller than the sheet shows the studio's thin bar, so what lies
  // under the bottom edge is seen to go on.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(28, start_ ? 20 : 4, 28, 12);
  setup_ = new PlatformSetup(a, lc_, links_.setup, holder);
  holderColumn->addWidget(setup_);
  scroll_->setWidget(holder);
  // After setWidget, which turns the filling on: the set-up lies on the sheet's own surface.
  holder->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);
  auto* done = new SolidButton(localized("Bitti"), ControlSize::large, setupPage_);
  done->setObjectName(QStringLiteral("done"));
  connect(done, &QAbstractButton::clicked, this, &DestinationSheet::finish);
  auto* close = new QPushButton(localized("Kapat"), setupPage_);
  close->setObjectName(QStringLiteral("close"));
  connect(close, &QPushButton::clicked, this, &DestinationSheet::cancel);
  doneButton_ = done;
  closeButton_ = close;
  column->addWidget(bar(setupPage_, {nullptr, close, done}));
  steps_->addWidget(setupPage_);
  // Noted before the link below is made, so a token that was already there does not count as a new
  // sign-in.
  hadToken_ = a.token().has_value();
  accountLink_ = connect(&a, &PlatformAccount::changed, this, [this] {
    updateBars();
    tokenMaybeArrived();
  });
  // Tied to the page and not to the sheet, so these links end when the page is deleted and do not
  // pile up with each new set-up.
  for (auto signal : {&LiveBroadcast::phaseChanged, &LiveBroadcast::changingChanged})
    connect(&lc_.broadcast(), signal, setupPage_, [this] { updateBars(); });
}

// Moves between the steps: a platform shows its set-up, nullopt the choice. The order is fixed,
// since the page must be built before it can be made current and its buttons must exist before
// updateBars sets them.
void DestinationSheet::setPlatform(std::optional<Platform> platform) {
  platform_ = platform;
  // Remembers whether the account was ready before the user did anything here; finish() uses it to
  // tell a fresh set-up from a look at an old one. With no platform it counts as ready.
  readyAtOpen_ = !platform || lc_.destinations().account(*platform).isReady();
  buildSetup();
  steps_->setCurrentWidget(platform_ ? setupPage_ : choicePage_);
  if (platform_) setMinimumHeight(470), setMaximumHeight(620);
  updateBars();
}

// Brings both pages in line with the current state. Safe to call at any step, as each part checks
// what it needs.
void DestinationSheet::updateBars() {
  if (continue_) continue_->setText(continueText());
  // The title depends on the chosen platform, so the fixed size is taken anew from each text.
  if (continue_) continue_->setFixedSize(continue_->sizeHint());
  // The choice buttons hold no selection of their own; repainting the page redraws them with the
  // current choice and ready marks.
  if (choicePage_) choicePage_->update();
  // The platform is tested as well as the button, because going back removes the page without
  // clearing doneButton_.
  if (!platform_ || !doneButton_) return;
  const bool ready = showsDone();
  // Exactly one of the two shows: done when the account is ready, close until then.
  doneButton_->setVisible(ready);
  closeButton_->setVisible(!ready);
}

// Only marks the platform; the step changes in proceed().
void DestinationSheet::choose(Platform platform) {
  choice_ = platform;
  updateBars();
}

void DestinationSheet::proceed() { setPlatform(choice_); }

// Does nothing on a sheet opened for one platform. Elsewhere choice_ is kept, so the platform just
// left is still marked.
void DestinationSheet::back() {
  if (start_) return;
  setPlatform(std::nullopt);
}

QString DestinationSheet::continueText() const { return pellavo::continueTitle(choice_); }

bool DestinationSheet::showsBack() const { return platform_ && !start_; }

bool DestinationSheet::showsDone() const { return platform_ && lc_.destinations().account(*platform_).isReady(); }

void DestinationSheet::finish() {
  if (!platform_) return;
  PlatformAccount& a = lc_.destinations().account(*platform_);
  // Switches the destination on only if it became ready in this sheet. An account that was ready
  // but off when the sheet opened stays off, and nothing is switched on during a live broadcast.
  if (!readyAtOpen_ && !a.enabled() && !lc_.broadcast().phase().isLive()) {
    a.setEnabled(true);
    if (links_.connectAccountChats) links_.connectAccountChats();
  }
  cancel();
}

void DestinationSheet::cancel() {
  // Done, close, Escape and the delayed close can follow one another, yet the owner must hear of
  // it once. The flag is set before the callback, so a call back into here returns at once.
  if (finished_) return;
  finished_ = true;
  if (done_) done_();
}

// Runs on every change of the account and acts only on the step from no token to a token. Later
// changes with the token still there find hadToken_ true and stop; a token that is lost and comes
// back counts as new.
void DestinationSheet::tokenMaybeArrived() {
  if (!platform_) return;
  PlatformAccount& a = lc_.destinations().account(*platform_);
  const bool has = a.token().has_value();
  const bool arrived = has && !hadToken_;
  // Stored before setEnabled below, which may report another change and lead back here; that inner
  // call must not see a new arrival.
  hadToken_ = has;
  if (!arrived || finished_) return;
  // During a live broadcast the destination is left as it is, but the sheet still closes.
  if (!lc_.broadcast().phase().isLive()) {
    a.setEnabled(true);
    if (links_.connectAccountChats) links_.connectAccountChats();
  }
  // The close belongs to this sheet: once it has gone, a later sheet stays open.
  links_.timers->after(kCloseAfterSignIn, [alive = std::weak_ptr<bool>(alive_), this] {
    // The sheet is touched only after this check. The weak pointer keeps the waiting timer from
    // holding the flag, so a missing flag and a false one both mean the sheet has gone.
    const auto flag = alive.lock();
    if (flag && *flag) cancel();
  });
}

void DestinationSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return takes the first that fits: go on from the choice, click the set-up's default button,
    // or finish when the account is ready. With none of these the key is still used up here and
    // not passed on.
    if (!platform_) {
      proceed();
    } else if (QAbstractButton* b = setup_ ? setup_->defaultButton() : nullptr) {
      b->click();
    } else if (showsDone()) {
      finish();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

// Adds the destination sheet to the builders already in parts. The earlier builder is kept and
// asked for every other kind, with null as the answer if there was none. A builder assigned
// afterwards would have to chain in the same way to keep this one. The center is held by reference
// and must outlive parts; the links are copied.
void addDestinationSheet(LiveCenterView::Parts& parts, LiveCenter& lc, const LiveWindowServices& links) {
  parts.sheet = [&lc, links, before = parts.sheet](const LiveSheet& sheet, std::function<void()> done,
                                                    QWidget* parent) -> QWidget* {
    if (sheet.kind != LiveSheet::Kind::destination) return before ? before(sheet, std::move(done), parent) : nullptr;
    DestinationSheet::Services sheetLinks{PlatformSetup::Services::standard(lc, links), links.connectAccountChats, links.timers};
    return new DestinationSheet(lc, sheet.platform, std::move(done), sheetLinks, parent);
  };
}

}  // namespace pellavo

/*
 * Paints and wires the controls for one guest: a pill that switches the stage, a pill for private
 * talk, and square symbol buttons, one of which opens a menu. The pills share one painting routine
 * that asks the subclass for text and colours at each paint, so a state change needs only a
 * repaint and a new size. A first talk detours through an explainer popover, whose answer returns
 * by callback. Buttons tied to a guest hold it weakly and ignore clicks once it is gone, but they
 * keep plain references to the centre, which must outlive them.
 */
#include "guests/views/GuestButtons.h"

#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestMenu.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/SolidButton.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Every stage kind other than backstage counts as on stage.
bool guestOnStage(const Guest& g) { return g.stage().kind != GuestStage::Kind::backstage; }
}  // namespace

GuestPillButton::GuestPillButton(bool wide, QWidget* parent) : PressButton(0.95, parent), wide_(wide) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Padding of 20 plus 18 for a symbol leaves slack over what painting takes: a wide pill with a
// symbol uses 12 + 19, so at this width the text keeps its full size with 7 to spare.
QSize GuestPillButton::sizeHint() const {
  const QFontMetricsF m(gfx::uiFont(wide_ ? 12 : 10.5, gfx::UiWeight::semibold));
  const Look look = pillLook();
  return {qRound(m.horizontalAdvance(look.text) + 20 + (look.symbol.isEmpty() ? 0 : 18)), wide_ ? 28 : 24};
}

// The dimming in paintLabel depends on the enabled state, so a change of it has to repaint.
void GuestPillButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  PressButton::changeEvent(event);
}

void GuestPillButton::paintLabel(QPainter& p, const QRectF& box) {
  const Look look = pillLook();
  p.setOpacity(isEnabled() ? 1.0 : 0.4);
  p.setPen(Qt::NoPen);
  p.setBrush(look.ground);
  p.drawRoundedRect(box, 7, 7);
  // One line, shrinking to 80 % before it is cut.
  const double base = wide_ ? 12 : 10.5;
  // The symbol's share comes from the base size and stays fixed; only the text shrinks when room
  // is short.
  const double symbolW = look.symbol.isEmpty() ? 0 : base * 1.25 + 4;
  QFont font = gfx::uiFont(base, gfx::UiWeight::semibold);
  const double room = box.width() - 12 - symbolW;
  double textW = QFontMetricsF(font).horizontalAdvance(look.text);
  if (textW > room) {
    // With base 12 and text 100 wide, a room of 90 gives a factor of 0.9 and size 10.8. A room of
    // 60 would need 0.6, so the factor stops at 0.8, size 9.6, and the elision below cuts the
    // rest.
    font = gfx::uiFont(base * std::max(0.8, room / textW), gfx::UiWeight::semibold);
    textW = QFontMetricsF(font).horizontalAdvance(look.text);
  }
  const QString text = QFontMetricsF(font).elidedText(look.text, Qt::ElideRight, room);
  // Text still too wide at 80 % is elided to the room, so its width is capped to match; otherwise
  // the centring below would start too far left.
  textW = std::min(textW, room);
  double x = box.center().x() - (textW + symbolW) / 2;
  if (!look.symbol.isEmpty()) {
    const double s = base * 1.25;
    gfx::drawSymbol(p, QRectF(x, box.center().y() - s / 2, s, s), look.symbol, look.ink, gfx::UiWeight::semibold);
    x += symbolW;
  }
  p.setFont(font);
  p.setPen(look.ink);
  p.drawText(QRectF(x, box.top(), textW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// --- StageButton -------------------------------------------------------------

StageButton::StageButton(Guest& g, GuestCenter& gc, bool wide, QWidget* parent)
    : GuestPillButton(wide, parent), g_(&g), gc_(gc) {
  connect(&g, &Guest::stageChanged, this, &StageButton::follow);
  connect(&g, &Guest::linkChanged, this, &StageButton::follow);
  // The direction is chosen from the guest's stage at the moment of the click, not from the label
  // shown.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!g_) return;
    if (guestOnStage(*g_)) gc_.staging().sendBackstage(*g_);
    else gc_.staging().bringOnStage(*g_, false);
  });
  // The signals report only later changes, so the starting state is applied here.
  follow();
}

bool StageButton::onStage() const { return g_ && guestOnStage(*g_); }

QString StageButton::title() const { return onStage() ? localized("Yayından Al") : localized("Yayına Al"); }

// Runs on stage and link changes. The title differs between the two states, so the size hint must
// be asked for again as well as the paint. Once the guest is gone the last state stays.
void StageButton::follow() {
  if (!g_) return;
  setEnabled(g_->link() != Guest::Link::connecting);
  setToolTip(onStage() ? localized("Görüntüsü ve sesi yayından iner; kuliste kalır")
                       : localized("Görüntüsü ve sesi yayına çıkar"));
  setAccessibleName(title());
  updateGeometry();
  update();
}

GuestPillButton::Look StageButton::pillLook() const {
  if (onStage()) return {title(), {}, Qt::white, Palette::liveFill()};
  return {title(), {}, guestlook::contrastInk(this), guestlook::contrastFill(this)};
}

// --- TalkButton --------------------------------------------------------------

TalkButton::TalkButton(Guest& g, GuestCenter& gc, Defaults& defaults, bool wide, QWidget* parent)
    : GuestPillButton(wide, parent), g_(&g), gc_(gc), defaults_(defaults) {
  connect(&g, &Guest::talkChanged, this, [this] {
    setToolTip(g_ && g_->talk() ? localized("Mikrofonun yayına döner")
                                : localized("Yayını kesmeden %@ ile yayının dışında konuş", g_ ? g_->name() : QString()));
    setAccessibleName(title());
    updateGeometry();
    update();
  });
  // Runs the handler above once for the starting state. As this is the guest's own signal,
  // everything else already connected to it runs too.
  emit g.talkChanged();
  connect(this, &QAbstractButton::clicked, this, &TalkButton::tapped);
}

// The explainer's callback captures this button, so an open popover is dismissed along with it.
TalkButton::~TalkButton() {
  if (explainer_) explainer_->dismiss();
}

QString TalkButton::title() const {
  return g_ && g_->talk() ? localized("Konuşmayı Bitir") : localized("Kuliste Konuş");
}

bool TalkButton::explained() const { return readSetting(defaults_, keys::guestsTalkExplained); }

GuestPillButton::Look TalkButton::pillLook() const {
  const QString symbol = gfx::symbol("person.2.wave.2.fill");
  if (g_ && g_->talk()) return {title(), symbol, Qt::black, guestlook::green(this)};
  return {title(), symbol, guestlook::primary(this, 0.9), guestlook::primary(this, 0.08)};
}

// Only starting a talk can ask first; ending one goes straight through. While the explainer is
// open, further taps do nothing, so a second one is never stacked on it.
void TalkButton::tapped() {
  if (!g_) return;
  if (!g_->talk() && !explained()) {
    if (explainer_) return;
    auto* content = new TalkExplainer(g_->name(), [this](bool start) { explainerDone(start); });
    explainer_ = Popover::open(this, content, Popover::Side::below);
    return;
  }
  startOrEnd();
}

// Needs a live guest, which tapped() has checked. The flag flips first, so both calls to the
// centre come after it has its new value.
void TalkButton::startOrEnd() {
  g_->setTalk(!g_->talk());
  gc_.syncTalk(*g_);
  gc_.staging().updatePrivateTalk();
}

void TalkButton::explainerDone(bool start) {
  if (explainer_) {
    QPointer<Popover> popover = explainer_;
    // Cleared at once, so asking() is already false while the popover waits for its deferred
    // dismissal.
    explainer_.clear();
    // The popover owns the explainer whose button is calling: it goes once that call returns.
    QTimer::singleShot(0, popover, [popover] {
      if (popover) popover->dismiss();
    });
  }
  // Cancelling leaves the setting unwritten, so the next tap explains again.
  if (!start || !g_) return;
  (void)writeSetting(defaults_, keys::guestsTalkExplained, true);
  // Sets the flag rather than toggling it: a talk that began while the explainer was open stays
  // on.
  g_->setTalk(true);
  gc_.syncTalk(*g_);
  gc_.staging().updatePrivateTalk();
}

void TalkButton::showEvent(QShowEvent* event) {
  GuestPillButton::showEvent(event);
  // Snapshot runs with "talkexplain" capture the explainer open.
  if (snapshotAsked_ || !uiSnapshotOptions().contains(QStringLiteral("talkexplain"))) return;
  // A widget can be shown many times; this flag lets the timer be set only once.
  snapshotAsked_ = true;
  QTimer::singleShot(1500, this, [this] {
    // Checked again after the 1.5 second wait, since the guest, the talk or the popover may have
    // changed. The stored setting is not consulted, so the explainer opens even if it was accepted
    // before.
    if (g_ && !g_->talk() && !explainer_) {
      auto* content = new TalkExplainer(g_->name(), [this](bool start) { explainerDone(start); });
      explainer_ = Popover::open(this, content, Popover::Side::below);
    }
  });
}

// --- TalkExplainer -----------------------------------------------------------

namespace {

class TalkHeaderBadge : public QWidget {
 public:
  explicit TalkHeaderBadge(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(guestlook::green(this));
    p.drawEllipse(QRectF(rect()));
    gfx::drawSymbol(p, QRectF(7, 7, 18, 18), gfx::symbol("person.2.wave.2.fill"), Qt::black, gfx::UiWeight::semibold);
  }
};

class TalkRowSymbol : public QWidget {
 public:
  TalkRowSymbol(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(1, 1, 14, 14), symbol_, guestlook::secondary(this), gfx::UiWeight::semibold);
  }

 private:
  QString symbol_;
};

// Plain text format matters because guest names are put into some of these strings: Qt's automatic
// detection could otherwise render a name as markup.
QLabel* guestLabel(const QString& text, double px, gfx::UiWeight weight, QWidget* parent, bool wrap = false) {
  auto* label = new QLabel(text, parent);
  label->setFont(gfx::uiFont(px, weight));
  label->setWordWrap(wrap);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// Both buttons only report through done, true for start and false for cancel; closing the popover
// is left to the callback. The fixed width of 320 less two margins of 18 leaves 284 for the
// content, and longer texts wrap within it.
TalkExplainer::TalkExplainer(const QString& name, std::function<void(bool)> done, QWidget* parent) : QWidget(parent) {
  setFixedWidth(320);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new TalkHeaderBadge(this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(1);
  titles->addWidget(guestLabel(localized("Kuliste konuş"), 14, gfx::UiWeight::semibold, this));
  QLabel* sub = guestLabel(localized("%@ ile yayının dışında konuşursun.", name), 11.5, gfx::UiWeight::regular, this, true);
  sub->setForegroundRole(QPalette::PlaceholderText);
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  column->addLayout(header);
  column->addSpacing(14);
  const std::pair<const char*, QString> rows[] = {
      {"mic.slash.fill", localized("Mikrofonun yayından çıkar; izleyenler seni duymaz.")},
      {"ear.fill", localized("Yalnız %@ seni duyar, sen de onu. İzleyenler onu da duymaz.", name)},
      {"dot.radiowaves.left.and.right", localized("Yayın sürer: sahne ve yayındaki öteki konuklar devam eder.")},
      {"arrow.uturn.backward", localized("“Konuşmayı Bitir”e basınca mikrofonun yayına geri döner.")},
  };
  // The bound must match the number of entries in rows. The gap goes before each row but the
  // first, so four rows get three gaps.
  for (int i = 0; i < 4; ++i) {
    if (i) column->addSpacing(9);
    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    row->addWidget(new TalkRowSymbol(QString::fromLatin1(rows[i].first), this), 0, Qt::AlignTop);
    row->addWidget(guestLabel(rows[i].second, 12, gfx::UiWeight::regular, this, true), 1);
    column->addLayout(row);
  }
  column->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = new QPushButton(localized("Vazgeç"), this);
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  auto* start = new SolidButton(localized("Konuşmaya Başla"), ControlSize::large, this);
  start->setShortcut(QKeySequence(Qt::Key_Return));
  connect(cancel, &QPushButton::clicked, this, [done] { done(false); });
  connect(start, &QAbstractButton::clicked, this, [done] { done(true); });
  buttons->addWidget(cancel);
  buttons->addWidget(start);
  column->addLayout(buttons);
}

// --- IconButton, MoreButton --------------------------------------------------

IconButton::IconButton(QString symbol, QString label, double side, std::function<void()> action, QWidget* parent)
    : PressButton(0.95, parent), symbol_(std::move(symbol)), side_(side) {
  setFixedSize(qRound(side), qRound(side));
  setToolTip(label);
  setAccessibleName(label);
  // The action may be empty, as it is for MoreButton, which connects its own click handler
  // instead.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// Both flags may be set together; painting then lets alarm win over on.
void IconButton::setState(bool on, bool alarm) {
  on_ = on;
  alarm_ = alarm;
  update();
}

// The label is never painted: it serves as tooltip and accessible name, so it must change along
// with the symbol.
void IconButton::setSymbol(QString symbol, QString label) {
  symbol_ = std::move(symbol);
  setToolTip(label);
  setAccessibleName(label);
  update();
}

void IconButton::paintLabel(QPainter& p, const QRectF& box) {
  QColor ink, ground;
  if (alarm_) ink = Qt::white, ground = Palette::live();
  else if (on_) ink = Qt::black, ground = guestlook::green(this);
  else ink = guestlook::primary(this, 0.85), ground = guestlook::primary(this, 0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(ground);
  p.drawRoundedRect(box, 7, 7);
  // The symbol spans 55 % of the side, so a button of 40 gets one of 22.
  const double s = side_ * 0.44 * 1.25;
  gfx::drawSymbol(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), symbol_, ink,
                  gfx::UiWeight::semibold);
}

MoreButton::MoreButton(Guest& g, GuestCenter& gc, double side, QWidget* parent)
    : IconButton(gfx::symbol("ellipsis"), localized("Seçenekler"), side, {}, parent) {
  // The handler captures a weak pointer, not the reference, because the guest may go before the
  // click.
  QPointer<Guest> guest(&g);
  connect(this, &QAbstractButton::clicked, this, [this, guest, &gc] {
    if (!guest) return;
    QMenu menu(this);
    fillGuestMenu(menu, *guest, gc);
    // Blocks until the menu closes, which is why the menu can live on the stack. It opens at the
    // button's lower left corner.
    menu.exec(mapToGlobal(QPoint(0, height())));
  });
}

}  // namespace pellavo

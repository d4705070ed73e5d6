/*
 * Shows the sheet that leads a user from downloading the phone app to pairing it, and in the
 * settings also the list of paired phones. Its state is a step, a phase and the adding flag, which
 * view() joins with the server's state; helper functions turn that view into "list or flow" and
 * into the keys of the text and action blocks. Server signals and clicks change the state first
 * and then call refresh(), which redraws the square box and rebuilds the blocks whose content
 * changed. Delayed phase changes run on single-shot timers that check the state again when they
 * fire, because a join, a refusal or a new attempt may have come in between.
 */
#include "control/remote/views/DeckConnect.h"

#include "control/remote/RemoteServer.h"
#include "platform/gfx/QrImage.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PulsingDot.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/TextLink.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

// The step spring moves the box when the user changes step, the connect spring when an attempt
// begins or a device is being added, and the done spring when a phone has joined.
const Motion DeckConnect::kStepSpring{Motion::Kind::spring, 0.62, 0.84, 0};
const Motion DeckConnect::kConnectSpring{Motion::Kind::spring, 0.5, 0.88, 0};
const Motion DeckConnect::kDoneSpring{Motion::Kind::spring, 0.55, 0.8, 0};

namespace {

using gfx::qrImage;
using gfx::uiFont;
using gfx::UiWeight;

// Side of the square that the QR card and the keys share. Both lie in it on top of each other, so
// a swap between them does not move the layout around it.
constexpr int kBox = 168;

// The colour goes in through the palette's WindowText role, which QLabel uses for its text, so no
// style sheet is needed and the font set above it stays untouched.
QLabel* deckLabel(const QString& text, double px, UiWeight weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(uiFont(px, weight));
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, color);
  l->setPalette(palette);
  return l;
}

// A filled circle of the given diameter.
class DeckDot : public QWidget {
 public:
  DeckDot(QColor color, int size, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

// A symbol drawn in one colour, `side` points square.
class DeckSymbol : public QWidget {
 public:
  DeckSymbol(QString name, QColor color, int side, QWidget* parent)
      : QWidget(parent), name_(std::move(name)), color_(color) {
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(rect()), name_, color_);
  }

 private:
  QString name_;
  QColor color_;
};

// What the leaving block looked like, fading out over the entering one.
class DeckGhost : public QWidget {
 public:
  DeckGhost(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    // The picture stands for widgets that are already on their way out, so it must not catch
    // clicks meant for the live block at the same place.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pixmap holds more pixels than points, so the widget takes the size in points: a 200×50
    // block pictured at ratio 2 has 400×100 pixels, yet its ghost is 200×50.
    resize(picture_.deviceIndependentSize().toSize());
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(std::clamp(opacity_, 0.0, 1.0));
    p.drawPixmap(0, 0, picture_);
  }

 private:
  QPixmap picture_;
  double opacity_ = 1;
};

}  // namespace

// The block as drawn over whatever lies under it: its children without a
// ground of its own (a grab would fill it with the window's colour), at twice
// the screen's density so that it stays sharp while it fades.
QPixmap pictureOf(QWidget* block) {
  // On a screen with ratio 2 this gives 4, so a 100×50 block is drawn into 400×200 pixels.
  const double ratio = 2 * block->devicePixelRatioF();
  QPixmap picture(block->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  // A new pixmap has undefined contents, and only the children are drawn into it, so the gaps
  // between them must be cleared first.
  picture.fill(Qt::transparent);
  block->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

// One block of the sheet whose identity can change: a new identity swaps the
// block with the fade (the old one out over 0.1 s, the new one in over 0.2 s
// after 0.12 s); the same identity replaces it in place.
class DeckBlockSlot : public QWidget {
 public:
  explicit DeckBlockSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
  }
  QWidget* block() const { return block_; }

  // Takes over `next` as a child and lays it out in place of the current block. Callers pass the
  // fade they would like; it is dropped when there is nothing to fade from, the slot is not
  // visible or motion is turned off.
  void put(QWidget* next, bool fade) {
    fade = fade && block_ && isVisible() && !StudioMotion::instant();
    // A block replaced in place while it still fades in hands its fade on.
    int entering = -1;
    // `entering` is the position in milliseconds of the fade that the old block is still running,
    // or -1 if there is none. The search depends on the animation being a direct child of the
    // block under exactly this name.
    if (!fade && block_)
      if (auto* run = block_->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_enter"),
                                                            Qt::FindDirectChildrenOnly))
        if (run->state() == QAbstractAnimation::Running) entering = run->currentTime();
    if (block_) {
      if (fade) {
        // The picture has to be taken while the old block is still shown and laid out; a few lines
        // further down it is hidden and released.
        auto* ghost = new DeckGhost(pictureOf(block_), this);
        ghost->move(block_->pos());
        ghost->show();
        ghost->raise();
        // The animation's callback may outlive the ghost, which goes away with the slot, so it
        // holds a guarded pointer. Reaching 0 is also what releases the ghost.
        QPointer<DeckGhost> held(ghost);
        deckAnimate(ghost, "leave", 1, 0, deckEaseIn(), 0.1, [held](double v) {
          if (!held) return;
          held->setOpacity(v);
          if (v <= 0) held->deleteLater();
        });
      }
      layout_->removeWidget(block_);
      block_->hide();
      // Deletion waits for the event loop because put() can run inside a click handler of a widget
      // in this very block: the cancel link sits in the flow that its own click replaces.
      block_->deleteLater();
    }
    block_ = next;
    next->setParent(this);
    layout_->addWidget(next);
    // Changing the parent hides a widget, and a child added to a parent already on screen stays
    // hidden until it is shown explicitly.
    next->show();
    // Before the sheet was first shown no layout passes the new size up by itself.
    for (QWidget* w = next; w && !w->isWindow(); w = w->parentWidget()) w->updateGeometry();
    // A plain replacement ends here at full opacity. One that interrupted a running fade goes on,
    // even if that fade stood at 0 ms.
    if (!fade && entering < 0) return;
    auto* veil = new QGraphicsOpacityEffect(next);
    veil->setOpacity(0);
    next->setGraphicsEffect(veil);
    QPointer<QWidget> held(next);
    // The 0.32 s are the 0.12 s delay plus the 0.2 s fade, so the curve's delay and length must
    // add up to this duration.
    QVariantAnimation* run =
        deckAnimate(next, "enter", 0, 1, deckDelayedEaseOut(0.12, 0.2), 0.32, [held](double v) {
          if (!held) return;
          if (v >= 1) {
            // Dropping the effect at the end also deletes it, and the block paints directly again
            // instead of through an offscreen picture.
            held->setGraphicsEffect(nullptr);
            return;
          }
          if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(held->graphicsEffect())) effect->setOpacity(v);
        });
    // Takes up the fade where the replaced block left it: one replaced after 150 ms starts its
    // successor at 150 ms, which is 30 ms into the visible part, so a quick update neither flashes
    // nor begins the delay again.
    if (run && entering > 0) run->setCurrentTime(entering);
  }

 private:
  QVBoxLayout* layout_;
  QWidget* block_ = nullptr;
};

QString deckAppLink(const Defaults& defaults) {
  const QString configured = readSetting(defaults, keys::deckAppLink);
  return configured.startsWith(QLatin1String("https://")) ? configured
                                                          : QStringLiteral("https://apps.apple.com/app/pellavo-deck");
}

// ---- DeckConnect

DeckConnect::DeckConnect(DeckPlace place, RemoteServer& server, DeckFlowStep first, std::function<void()> onDone,
                         std::optional<Demo> demo, std::optional<QStringList> demoDevices,
                         std::optional<std::vector<DeckKnown>> demoKnown, QWidget* parent)
    : QWidget(parent), place_(place), server_(server), onDone_(std::move(onDone)), demo_(demo),
      demoDevices_(std::move(demoDevices)), demoKnown_(std::move(demoKnown)), step_(demo ? demo->step : first),
      phase_(demo ? demo->phase : DeckPhase{}), seenTimer_(new QTimer(this)) {
  // The box has no layout on purpose of stacking: the card and the keys are both its direct
  // children, and refreshBox() decides which of them is visible.
  auto* box = new QWidget(this);
  box->setFixedSize(kBox, kBox);
  flip_ = new QRFlip(box);
  keys_ = new DeckKeys(box);
  // Half a turn stands for the pairing step and none for the download step. Without a motion the
  // card begins on the right side instead of turning to it.
  flip_->turnTo(step_ == DeckFlowStep::pair ? 180 : 0, nullptr);
  body_ = new DeckBlockSlot(this);
  if (place_ == DeckPlace::settings) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    row->addWidget(box, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(body_);
    column->addStretch(1);
    row->addLayout(column, 1);
  } else {
    setFixedWidth(320);
    const Appearance a = appearanceOf(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 14);
    stack->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setPixmap(deckIcon(40, devicePixelRatioF()));
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(deckLabel(QStringLiteral("Pellavo Deck"), 14, UiWeight::semibold, Palette::primary(a), this));
    names->addWidget(
        deckLabel(localized("Telefonun için, ücretsiz"), 11.5, UiWeight::regular, Palette::secondary(a), this));
    header->addLayout(names, 1);
    stack->addLayout(header);
    stack->addSpacing(16);
    pickerLayout_ = new QVBoxLayout;
    pickerLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(pickerLayout_);
    stack->addSpacing(18);
    stack->addWidget(box, 0, Qt::AlignHCenter);
    stack->addSpacing(14);
    stack->addWidget(body_);
    stack->addSpacing(16);
    auto* hide = new TextLink(localized("Menüde gösterme"), 11, this);
    hide->setToolTip(localized("Ayarlar › Pellavo Deck'te her zaman bulunur."));
    // The choice is stored before onDone_ is called. The callback may be empty, and calling an
    // empty std::function throws, hence the check.
    connect(hide, &TextLink::clicked, this, [this] {
      server_.setInviteHidden(true);
      if (onDone_) onDone_();
    });
    stack->addWidget(hide, 0, Qt::AlignHCenter);
    // The popover never lists devices: its picker stands above the card for good.
    picker_ = new SegmentedPicker({localized("İndir"), localized("Eşleştir")}, this);
    picker_->setAccessibleName(localized("Adım"));
    connect(picker_, &SegmentedPicker::picked, this,
            [this](int index) { setStep(index == 0 ? DeckFlowStep::get : DeckFlowStep::pair, &kStepSpring); });
    pickerLayout_->addWidget(picker_, 0, Qt::AlignHCenter);
  }

  // The list says how long ago a phone was last seen, and that text ages without any signal from
  // the server, so it is made again every 30 s. refresh() starts and stops the timer along with
  // the list.
  seenTimer_->setInterval(30'000);
  connect(seenTimer_, &QTimer::timeout, this, [this] { body_->put(makeDeviceList(), false); });
  // A demo keeps the phase it was given: joins, refusals and connection attempts do not reach it.
  // The plain redraw signals below are connected in both cases.
  if (!demo_) {
    connect(&server_, &RemoteServer::connectingChanged, this, &DeckConnect::connectingChanged);
    connect(&server_, &RemoteServer::joinsChanged, this, &DeckConnect::joined);
    connect(&server_, &RemoteServer::refusalsChanged, this, &DeckConnect::refused);
  }
  // These signals change what is shown but not the phase, so they share one redraw without a
  // motion. They can be listed together because they have the same member pointer type.
  for (auto signal : {&RemoteServer::enabledChanged, &RemoteServer::codeChanged, &RemoteServer::devicesChanged,
                      &RemoteServer::errorChanged, &RemoteServer::listeningChanged, &RemoteServer::knownChanged})
    connect(&server_, signal, this, [this] { refresh(); });
  refresh();
}

DeckConnect::~DeckConnect() {
  // A closing sheet must not redraw itself on the server's change below.
  disconnect(&server_, nullptr, this, nullptr);
  // Takes back a permission that only this sheet gave. If the server was already on, or a phone
  // has joined meanwhile, enabledHere_ is false and the server stays as it is; a connected device
  // also keeps it on.
  if (enabledHere_ && server_.devices().isEmpty()) server_.setEnabled(false);
}

QStringList DeckConnect::devices() const { return demoDevices_ ? *demoDevices_ : server_.devices(); }

// Copies the server's entries into the sheet's own type, so the row helpers work the same on demo
// entries and on real ones.
std::vector<DeckKnown> DeckConnect::knownList() const {
  if (demoKnown_) return *demoKnown_;
  std::vector<DeckKnown> known;
  for (const RemoteServer::Known& entry : server_.known()) known.push_back({entry.name, entry.seen});
  return known;
}

// A snapshot of the moment, taken anew after each change of state. The values go in by position,
// so their order must match the fields of DeckView; the last one says whether there is any device
// row to list.
DeckView DeckConnect::view() const {
  return {place_, step_, phase_, adding_, server_.enabled(), !deckRows(devices(), knownList()).empty()};
}

// The slots live inside the flow, so there is a block to return only while the flow is the body;
// with the list up this is null.
QWidget* DeckConnect::textsBlock() const { return texts_ && bodyKey_ == QLatin1String("flow") ? texts_->block() : nullptr; }

QWidget* DeckConnect::actionsBlock() const {
  return actions_ && bodyKey_ == QLatin1String("flow") ? actions_->block() : nullptr;
}

QWidget* DeckConnect::deviceList() const { return bodyKey_ == QLatin1String("list") ? body_->block() : nullptr; }

void DeckConnect::setStep(DeckFlowStep step) { setStep(step, &kStepSpring); }

// Choosing the current step again does nothing, not even a redraw. Going to pairing also switches
// the server on, while going back to the download step leaves it on.
void DeckConnect::setStep(DeckFlowStep step, const Motion* motion) {
  if (step == step_) return;
  step_ = step;
  // The sheet moves first: the redraw the server's change brings then finds the turn under way.
  refresh(motion);
  if (step_ == DeckFlowStep::pair) switchOnForPairing();
}

// Does nothing if the server is already on, so enabledHere_ never claims a permission given
// elsewhere. In the settings the mark stays false and the server remains on after the sheet
// closes.
void DeckConnect::switchOnForPairing() {
  if (server_.enabled() || demo_) return;
  enabledHere_ = place_ == DeckPlace::popover;
  server_.setEnabled(true);
}

// Seconds since the current attempt began, or 0 before the first one, in which case the minimum
// waits built on it run in full.
double DeckConnect::elapsed() const { return since_ ? since_->elapsed() / 1000.0 : 0.0; }

// Begins an attempt from whatever step is showing. The clock restarts here, and joined() and
// refused() measure against it how long "connecting" has already been on screen.
void DeckConnect::toConnecting() {
  since_.emplace();
  since_->start();
  phase_ = {DeckPhase::Kind::connecting, {}};
  // Must be read before step_ is overwritten; afterwards the change of step could no longer be
  // told.
  const bool toPair = step_ != DeckFlowStep::pair;
  step_ = DeckFlowStep::pair;
  refresh(&kConnectSpring);
  // Going on to pairing by itself is a change of step like any other.
  if (toPair) switchOnForPairing();
}

void DeckConnect::connectingChanged() {
  if (server_.connecting()) {
    // An attempt takes over the sheet only from the idle phase and not while the list is showing,
    // so a known phone reconnecting does not push the list away.
    if (phase_.kind == DeckPhase::Kind::idle && !deckShowsList(view())) toConnecting();
    return;
  }
  if (phase_.kind != DeckPhase::Kind::connecting) return;
  // A finished connection says nothing yet about its outcome, so the sheet waits 1.5 s for a join
  // or a refusal. It falls back to idle only if neither came and no other phone is connecting by
  // then. With the sheet as the timer's context, the callback is dropped if the sheet is destroyed
  // first.
  QTimer::singleShot(1500, this, [this] {
    if (phase_.kind == DeckPhase::Kind::connecting && !server_.connecting() && !pendingJoin_) {
      phase_ = {};
      refresh(&StudioMotion::smooth);
    }
  });
}

void DeckConnect::joined() {
  // In the settings, a phone already known that comes back on its own is no reason to play the
  // pairing scene. It does count in the popover, while a device is being added or once an attempt
  // is showing.
  if (phase_.kind == DeckPhase::Kind::idle && place_ == DeckPlace::settings && !adding_ && !server_.lastJoinedNew())
    return;
  const QString name = server_.lastJoined();
  // A phone that paired must find the studio again after it drops out, so the
  // permission the popover gave for pairing stays on when it closes.
  enabledHere_ = false;
  // While this is set, a late refusal or the end of the connection cannot overrule the success
  // that is about to be shown.
  pendingJoin_ = true;
  if (phase_.kind != DeckPhase::Kind::connecting) toConnecting();
  // Keeps "connecting" up for at least one second so that it can be read: a join after 0.25 s
  // waits another 750 ms, one after 1.4 s does not wait.
  const int wait = int(std::max(0.0, 1.0 - elapsed()) * 1000);
  // The name is captured by value because another phone may become the last one joined during the
  // wait.
  QTimer::singleShot(wait, this, [this, name] {
    pendingJoin_ = false;
    phase_ = {DeckPhase::Kind::done, name};
    step_ = DeckFlowStep::pair;
    refresh(&kDoneSpring);
    QTimer::singleShot(place_ == DeckPlace::popover ? 1900 : 2800, this, [this] {
      // A new attempt or another change may have replaced the done phase by now; then this timer
      // has nothing left to end.
      if (phase_.kind != DeckPhase::Kind::done) return;
      // The popover reports that it is done and touches nothing afterwards, since the callback may
      // close it. The settings stay open, so they return to idle and leave the adding state.
      if (place_ == DeckPlace::popover) {
        if (onDone_) onDone_();
        return;
      }
      phase_ = {};
      adding_ = false;
      refresh(&StudioMotion::smooth);
    });
  });
}

// A refusal is shown for at least 0.7 s after the attempt began and then stays for 4.5 s. It is
// ignored when a join is pending or the list is up.
void DeckConnect::refused() {
  if (pendingJoin_ || deckShowsList(view())) return;
  if (phase_.kind == DeckPhase::Kind::idle) toConnecting();
  // Each refusal makes the timers of earlier ones void. With refusals at 0 s and 3 s, the first
  // would clear the message at 5.2 s, but its token 1 no longer matches 2, so the message stays
  // until 7.5 s.
  const int token = ++failToken_;
  const int wait = int(std::max(0.0, 0.7 - elapsed()) * 1000);
  QTimer::singleShot(wait, this, [this, token] {
    // During the wait the attempt may have gone back to idle or ended in success, and neither may
    // turn into a failure afterwards.
    const bool open = phase_.kind == DeckPhase::Kind::connecting || phase_.kind == DeckPhase::Kind::failed;
    if (token != failToken_ || pendingJoin_ || !open) return;
    phase_ = {DeckPhase::Kind::failed, {}};
    refresh(&StudioMotion::smooth);
    QTimer::singleShot(4500, this, [this, token] {
      if (token != failToken_ || phase_.kind != DeckPhase::Kind::failed) return;
      phase_ = {};
      refresh(&StudioMotion::smooth);
    });
  });
}

// Brings the whole sheet in line with the current state and may be called at any time after a
// change. The motion applies to the box; the blocks use their own fades.
void DeckConnect::refresh(const Motion* motion) {
  const DeckView v = view();
  const bool list = deckShowsList(v);
  // The QR card belongs to the phases in which a scan is possible. While connecting, when done and
  // beside the list, the keys take its place.
  const bool card = (phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed) && !list;
  // Before the sheet is on screen nothing moves: it opens in its state.
  const Motion* moving = isVisible() ? motion : nullptr;
  refreshBox(card, moving);
  // Restarting a running timer at each redraw would put its next tick off again, so it is started
  // only when idle.
  if (list && !seenTimer_->isActive()) seenTimer_->start();
  if (!list) seenTimer_->stop();

  const QString bodyKey = list ? QStringLiteral("list") : QStringLiteral("flow");
  const bool fade = !bodyKey_.isEmpty() && isVisible();
  if (bodyKey != bodyKey_) {
    const bool swapped = !bodyKey_.isEmpty();
    bodyKey_ = bodyKey;
    // These point into the body that put() is about to release, so they are cleared first;
    // makeFlow() sets them again if the flow comes next. The popover's picker lies outside the
    // body and is kept.
    texts_ = actions_ = nullptr;
    cancel_ = nullptr;
    if (place_ == DeckPlace::settings) picker_ = nullptr;
    // New slots are empty. Forgetting the old contents makes refreshFlow() fill both, even if the
    // text would be the same as before.
    textsContent_.clear();
    actionsContent_.clear();
    body_->put(list ? makeDeviceList() : makeFlow(), fade && swapped);
    // The body fades as a whole, so its two inner blocks are put in without a fade of their own.
    if (!list) refreshFlow(false);
    return;
  }
  if (list) body_->put(makeDeviceList(), false);
  else refreshFlow(fade);
}

// Updates the two faces, their turn and the keys' mode on each call, but runs the swap between
// card and keys only when `card` differs from the last call.
void DeckConnect::refreshBox(bool card, const Motion* motion) {
  flip_->setFaces(qrImage(deckAppLink(server_.defaults())), qrImage(server_.pairingURL()), !server_.enabled());
  flip_->turnTo(step_ == DeckFlowStep::pair ? 180 : 0, motion);
  // boxShowsCard_ is empty before the first call, and an empty optional differs from false, so the
  // keys also count as appearing when they are the first thing shown. This must be read before the
  // new value is stored.
  const bool appears = boxShowsCard_ != false && !card;
  if (!card) {
    // The keys chase while connecting and sleep when idle without a connected device; otherwise,
    // as after a success or with a phone connected, they are lit.
    DeckKeys::Mode mode = DeckKeys::Mode::lit;
    if (phase_.kind == DeckPhase::Kind::connecting) mode = DeckKeys::Mode::chase;
    else if (phase_.kind == DeckPhase::Kind::idle && devices().isEmpty()) mode = DeckKeys::Mode::sleep;
    keys_->setMode(mode, demo_.has_value(), appears);
  }
  if (boxShowsCard_ == card) return;
  const bool first = !boxShowsCard_.has_value();
  // A swap the server brought about on screen moves with the theme's spring.
  if (!motion && isVisible()) motion = &StudioMotion::smooth;
  boxShowsCard_ = card;
  // The card enters with a fade and leaves shrinking to 0.9; the keys enter from 1.08 and leave with a fade.
  const auto stand = [this, card](double t) {
    // Opacity is held within 0 and 1, but the scale follows t itself so that a spring running past
    // its end shows: at 0.5 the entering keys stand at 1.04 and the leaving card at 0.95, at 1.05
    // they stand at 0.996 and 0.895.
    const double in = std::clamp(t, 0.0, 1.0);
    if (card) {
      flip_->setPresence({in, 1});
      keys_->setPresence({1 - in, 1});
    } else {
      keys_->setPresence({in, 1.08 - 0.08 * t});
      flip_->setPresence({1 - in, 1 - 0.1 * t});
    }
    if (t >= 1) {
      flip_->setVisible(card);
      keys_->setVisible(!card);
    }
  };
  if (first || !motion) {
    // A swap still running would go on writing its own values over the final state, so it is
    // stopped before that state is set.
    stopMotion(this, "box");
    stand(1);
    return;
  }
  // Both have to be visible during the swap, since one fades in while the other fades out; the
  // last step hides the one that left.
  flip_->show();
  keys_->show();
  animate(this, "box", 0.0, 1.0, *motion, [stand](const QVariant& v) { stand(v.toDouble()); });
}

// Builds the frame of the flow with two empty slots, which refreshFlow() must fill afterwards. The
// flow has no parent until the body's put() adopts it.
QWidget* DeckConnect::makeFlow() {
  auto* flow = new QWidget;
  auto* column = new QVBoxLayout(flow);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (place_ == DeckPlace::settings) {
    auto* pickerRow = new QWidget(flow);
    auto* rowLayout = new QHBoxLayout(pickerRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(14);
    picker_ = new SegmentedPicker({localized("İndir"), localized("Eşleştir")}, pickerRow);
    picker_->setAccessibleName(localized("Adım"));
    connect(picker_, &SegmentedPicker::picked, this,
            [this](int index) { setStep(index == 0 ? DeckFlowStep::get : DeckFlowStep::pair, &kStepSpring); });
    rowLayout->addWidget(picker_);
    cancel_ = new TextLink(localized("Vazgeç"), 11.5, pickerRow);
    connect(cancel_, &TextLink::clicked, this, [this] {
      adding_ = false;
      refresh(&StudioMotion::smooth);
    });
    rowLayout->addWidget(cancel_);
    rowLayout->addStretch(1);
    column->addWidget(pickerRow);
    column->addSpacing(14);
  }
  texts_ = new DeckBlockSlot(flow);
  column->addWidget(texts_);
  column->addSpacing(place_ == DeckPlace::settings ? 12 : 14);
  actions_ = new DeckBlockSlot(flow);
  column->addWidget(actions_);
  return flow;
}

void DeckConnect::refreshFlow(bool fade) {
  if (picker_) {
    picker_->setSelection(step_ == DeckFlowStep::get ? 0 : 1);
    // Changing the step during an attempt or over its success message would contradict the phase
    // being shown, so the picker rests until then.
    picker_->setEnabled(phase_.kind != DeckPhase::Kind::connecting && phase_.kind != DeckPhase::Kind::done);
  }
  if (cancel_)
    cancel_->setVisible(adding_ && (phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed));
  const DeckView v = view();
  // A block is made again only when what it shows changed; a new identity fades.
  const QString textKey = deckTextKey(v);
  // The device name is part of the content because the success text contains it.
  const QString texts = textKey + QLatin1Char('\n') + phase_.device;
  if (texts != textsContent_) {
    // The line break closes the key, so a key that merely begins like another does not match. The
    // same key with another device name is replaced in place; another key fades.
    const bool swap = !textsContent_.startsWith(textKey + QLatin1Char('\n'));
    textsContent_ = texts;
    texts_->put(makeTexts(), fade && swap);
  }
  const QString actions = actionsContent();
  if (actions != actionsContent_) {
    // The first line of the stored content is its key. A renewed code under "pair" changes the
    // content but not the key, so the block is rebuilt without a fade.
    const bool swap = actionsContent_.section(QLatin1Char('\n'), 0, 0) != deckActionKey(v);
    actionsContent_ = actions;
    actions_->put(makeActions(), fade && swap);
  }
}

// Joins everything that makeActions() and makeStatusLine() read from changing state. A value used
// there but left out here would stay outdated on screen, because refreshFlow() rebuilds the block
// only when this string differs. The key must stay first.
QString DeckConnect::actionsContent() const {
  const DeckView v = view();
  const QString key = deckActionKey(v);
  QStringList parts{key};
  if (key == QLatin1String("pair")) {
    parts << server_.code() << server_.error().value_or(QString()) << devices().join(QLatin1Char(','))
          << QString::number(adding_) << QString::number(server_.listening())
          << QString::number(phase_.kind == DeckPhase::Kind::failed);  // the status line says so
  }
  const bool open = phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed;
  // The same condition under which makeActions() adds the renewal link; the two have to change
  // together.
  parts << QString::number(place_ == DeckPlace::settings && step_ == DeckFlowStep::pair && server_.enabled() && open);
  return parts.join(QLatin1Char('\n'));
}

QWidget* DeckConnect::makeTexts() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  const QString key = deckTextKey(view());
  QString title, second;
  QColor titleColor = Palette::primary(a);
  if (key == QLatin1String("connecting")) {
    title = localized("Bağlanıyor…");
    second = localized("Bağlantı şifreleniyor");
  } else if (key == QLatin1String("failed")) {
    title = localized("Bağlanamadı");
    titleColor = Palette::warning.in(a);
    second = localized("Kod değişmiş olabilir; QR kodu yeniden okut.");
  } else if (key == QLatin1String("done")) {
    title = localized("Bağlandı");
    second = localized("%@ artık bu bilgisayarı yönetebilir.", phase_.device);
  } else if (key == QLatin1String("get")) {
    title = localized("Telefonunun kamerasıyla okut");
    second = localized("Telefonunun uygulama mağazasında Pellavo Deck açılır.");
  } else if (key == QLatin1String("pair")) {
    title = localized("Deck'te “QR Kodu Okut”a dokun");
    second = localized("Telefon ve bilgisayar aynı Wi-Fi ağında olmalı.");
  } else {
    title = localized("Telefondan kumanda kapalı");
    second = localized("Eşleştirmek için bu bilgisayarın telefonu dinlemesi gerekir.");
  }
  const Qt::Alignment along = place_ == DeckPlace::popover ? Qt::AlignHCenter : Qt::AlignLeft;
  auto* head = deckLabel(title, 13, UiWeight::semibold, titleColor, block);
  head->setAlignment(along);
  if (key == QLatin1String("done")) {
    // The label's icon: the check mark in the positive colour before the title.
    auto* row = new QWidget(block);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(5);
    rowLayout->addWidget(new DeckSymbol(gfx::symbol("checkmark.circle.fill"), Palette::success.in(a), 14, row));
    // The title was made as a child of the block and moves into the row, so that icon and title
    // are aligned as one unit.
    head->setParent(row);
    rowLayout->addWidget(head);
    layout->addWidget(row, 0, along);
  } else {
    layout->addWidget(head);
  }
  auto* line = deckLabel(second, 11.5, UiWeight::regular, Palette::secondary(a), block);
  line->setWordWrap(true);
  line->setAlignment(along);
  layout->addWidget(line);
  return block;
}

QWidget* DeckConnect::makeActions() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget;
  // A phase without buttons keeps this much height, so the sheet does not shrink and grow as the
  // phases pass.
  block->setMinimumHeight(54);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->setAlignment(Qt::AlignTop);
  const QString key = deckActionKey(view());
  const Qt::Alignment along = place_ == DeckPlace::popover ? Qt::AlignHCenter : Qt::AlignLeft;
  if (key == QLatin1String("get")) {
    auto* send = new SolidButton(localized("Telefonuna Gönder"), ControlSize::large, block);
    send->setToolTip(localized("App Store bağlantısını kopyala; mesajla ya da e-postayla telefonuna gönder"));
    connect(send, &SolidButton::clicked, this, [send, &defaults = server_.defaults()] {
      QGuiApplication::clipboard()->setText(deckAppLink(defaults));
      send->setText(localized("Kopyalandı"));
      // The button is the timer's context: if the block is rebuilt within the 1.6 s, the button
      // goes and the callback with it.
      QTimer::singleShot(1600, send, [send] { send->setText(localized("Telefonuna Gönder")); });
    });
    layout->addWidget(send, 0, along);
  } else if (key == QLatin1String("pair")) {
    auto* codeRow = new QWidget(block);
    auto* codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(8);
    codeLayout->addWidget(deckLabel(localized("Kod"), 11.5, UiWeight::regular, Palette::secondary(a), codeRow));
    auto* code =
        deckLabel(RemoteServer::displayCode(server_.code()), 15, UiWeight::semibold, Palette::primary(a), codeRow);
    QFont mono = code->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt pick another fixed-width font where no family of this name is installed.
    mono.setStyleHint(QFont::Monospace);
    code->setFont(mono);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLayout->addWidget(code);
    layout->addWidget(codeRow, 0, along);
    layout->addWidget(makeStatusLine(block), 0, along);
  } else if (key == QLatin1String("off")) {
    auto* open = new SolidButton(localized("Eşleştirmeyi Aç"), ControlSize::large, block);
    connect(open, &SolidButton::clicked, this, [this] { server_.setEnabled(true); });
    layout->addWidget(open, 0, along);
  }
  const bool open = phase_.kind == DeckPhase::Kind::idle || phase_.kind == DeckPhase::Kind::failed;
  if (place_ == DeckPlace::settings && step_ == DeckFlowStep::pair && server_.enabled() && open) {
    auto* renew = new TextLink(localized("Kodu yenile…"), 11.5, block);
    connect(renew, &TextLink::clicked, this, &DeckConnect::confirmRenewal);
    layout->addWidget(renew, 0, Qt::AlignLeft);
  }
  return block;
}

// The first case that applies wins: an error, then the connected phones, a failed attempt,
// waiting, and getting ready. While a device is being added the connected names are skipped, since
// the line then speaks of the phone still to come. A demo counts as listening.
QWidget* DeckConnect::makeStatusLine(QWidget* parent) {
  const Appearance a = appearanceOf(this);
  auto* line = new QWidget(parent);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  QWidget* mark = nullptr;
  QString text;
  const QStringList names = devices();
  if (const auto error = server_.error()) {
    mark = new DeckDot(Palette::warning.in(a), 7, line);
    text = *error;
  } else if (!names.isEmpty() && !adding_) {
    mark = new DeckDot(Palette::success.in(a), 7, line);
    text = localized("Bağlı: ") + names.join(QStringLiteral(", "));
  } else if (phase_.kind == DeckPhase::Kind::failed && (server_.listening() || demo_)) {
    // Under "could not connect" a green "waiting" reads as the opposite; the
    // listener waits for the next scan, which is what the line says.
    mark = new DeckDot(Palette::primary(a, 0.25 / 0.85), 7, line);
    text = localized("QR kodu yeniden okutmanı bekliyor");
  } else if (server_.listening() || demo_) {
    mark = new PulsingDot(Palette::success, 6, !demo_, line);
    mark->setFixedSize(12, 12);
    text = localized("Telefon bekleniyor");
  } else {
    // A mini progress indicator while the listener gets ready.
    auto* ring = new SpinRing(Palette::idle, line);
    ring->setFixedSize(10, 10);
    mark = ring;
    text = localized("Hazırlanıyor…");
  }
  layout->addWidget(mark, 0, Qt::AlignVCenter);
  auto* words = deckLabel(text, 11.5, UiWeight::medium, Palette::secondary(a), line);
  // An error can be a long sentence of unknown length, so it may wrap; the other texts stay on one
  // line.
  words->setWordWrap(server_.error().has_value());
  layout->addWidget(words);
  return line;
}

QWidget* DeckConnect::makeDeviceList() {
  const Appearance a = appearanceOf(this);
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  const QStringList names = devices();
  // Taken once, so that all rows measure their age against the same moment.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const DeckRow& row : deckRows(names, knownList())) {
    auto* line = new QWidget(block);
    auto* rowLayout = new QHBoxLayout(line);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(7);
    rowLayout->addWidget(new DeckDot(row.online ? Palette::success.in(a) : Palette::primary(a, 0.25 / 0.85), 7, line));
    rowLayout->addWidget(deckLabel(row.name, 13, UiWeight::semibold, Palette::primary(a), line));
    const QString state = row.online ? localized("Bağlı") : localized("Bağlı değil · ") + seenText(row.seen, now);
    rowLayout->addWidget(deckLabel(state, 11.5, UiWeight::regular, Palette::secondary(a), line));
    rowLayout->addStretch(1);
    layout->addWidget(line);
  }
  layout->addSpacing(1);
  QString caption;
  // The caption depends on the phones connected now, not on the rows: with known phones that are
  // all offline it tells whether they can reconnect by themselves or the server has to be switched
  // on first.
  if (!names.isEmpty()) caption = localized("Sahneleri, anları ve yayını telefondan yönetebilirsin.");
  else if (server_.enabled() || demo_) caption = localized("Deck'i açınca kendiliğinden bağlanır.");
  else caption = localized("Telefondan kumanda kapalı; açınca Deck kendiliğinden bağlanır.");
  auto* words = deckLabel(caption, 11.5, UiWeight::regular, Palette::secondary(a), block);
  words->setWordWrap(true);
  layout->addWidget(words);
  layout->addSpacing(9);
  auto* buttons = new QWidget(block);
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->setContentsMargins(0, 0, 0, 0);
  buttonLayout->setSpacing(16);
  auto* add = new QPushButton(localized("Yeni Cihaz Bağla"), buttons);
  connect(add, &QPushButton::clicked, this, [this] {
    // Adding and the step change in one spring.
    adding_ = true;
    // setStep() returns without a redraw when the step is already pairing, so that case calls
    // refresh() itself. adding_ must be set before either, because both read it through view().
    if (step_ != DeckFlowStep::pair) setStep(DeckFlowStep::pair, &kConnectSpring);
    else refresh(&kConnectSpring);
  });
  auto* renew = new TextLink(localized("Kodu yenile…"), 11.5, buttons);
  connect(renew, &TextLink::clicked, this, &DeckConnect::confirmRenewal);
  buttonLayout->addWidget(add);
  buttonLayout->addWidget(renew);
  buttonLayout->addStretch(1);
  layout->addWidget(buttons);
  return block;
}

void DeckConnect::confirmRenewal() {
  QMessageBox box(QMessageBox::Warning, localized("Eşleştirme kodu yenilensin mi?"),
                  localized("Eşleştirme kodu yenilensin mi?"), QMessageBox::NoButton, this);
  box.setInformativeText(localized("Bağlı bütün cihazlar düşer; her birinde yeni kodu girmen gerekir."));
  QPushButton* renew = box.addButton(localized("Kodu Yenile"), QMessageBox::DestructiveRole);
  box.addButton(localized("Vazgeç"), QMessageBox::RejectRole);
  box.exec();
  // Closing the dialog or cancelling it leaves the code as it was. The sheet needs no redraw here,
  // as it listens to codeChanged.
  if (box.clickedButton() == renew) server_.renewCode();
}

}  // namespace pellavo

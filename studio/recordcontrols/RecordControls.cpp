/*
 * Draws and drives the recording controls: a button whose face follows the take, a switch for
 * keeping separate sources, and a line of notice text. They hold a reference to one RecordCenter,
 * read their state from it and update on its changed signal; presses and switches go back to it as
 * calls. The button adds a short-lived saved face of its own, which a timer ends. Its face()
 * decides what refresh, the painting and a click do, so these agree on one state.
 */
#include "studio/recordcontrols/RecordControls.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "platform/gfx/ShortcutText.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

QString elapsedText(const std::optional<QDateTime>& start, const QDateTime& now) {
  // Without a start, or with one later than now after a clock change, the time reads 00:00 and not
  // a negative number.
  const int64_t seconds = std::max<int64_t>(0, start ? start->secsTo(now) : 0);
  // 754 seconds give 12:34; from an hour on the hours lead without padding, so 3725 seconds give
  // 1:02:05.
  if (seconds < 3600) return QString::asprintf("%02lld:%02lld", (long long)(seconds / 60), (long long)(seconds % 60));
  return QString::asprintf("%lld:%02lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60),
                           (long long)(seconds % 60));
}

QString gigabytesText(int64_t bytes) {
  // Counts decimal gigabytes of 1e9 bytes. 9.46 shows one decimal, 9.5, while 12.4 shows 12; the
  // app's locale chooses the decimal sign.
  const double g = double(bytes) / 1e9;
  return appLocale().toString(g, 'f', g < 10 ? 1 : 0) + QStringLiteral(" GB");
}

bool revealInFileManager(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of URIs, not plain paths, and a startup id, which stays empty here.
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Blocks the calling thread until the file manager answers, for two seconds at most.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  // Without a reply from the file manager service the desktop's default handler opens the path
  // itself, instead of showing it selected in its parent.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// --- PulsingSymbol

PulsingSymbol::PulsingSymbol(QString name, double pointSize, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), color_(std::move(color)) {
  // The symbol lies over the record button, so presses must pass through it to the button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Stepped at the studio's frame rate: the animation driver's sixty a second
  // drew the symbol, and the button behind it, twice for every frame shown.
  tick_ = new QTimer(this);
  tick_->setInterval(33);
  connect(tick_, &QTimer::timeout, this, [this] {
    // One leg of 0.75 s down to 0.35 and one back, each eased, for ever.
    double leg = std::fmod(since_.elapsed() / 750.0, 2.0);
    // Folds the second leg back: at 1125 ms the leg is 1.5 and becomes 0.5, which gives an opacity
    // of 1 − 0.65 × 0.5 = 0.675.
    if (leg > 1) leg = 2 - leg;
    opacity_ = 1 - 0.65 * (0.5 - 0.5 * std::cos(M_PI * leg));
    update();
  });
  // Turning reduced motion on freezes the symbol at full opacity; turning it off resumes the pulse
  // only while the symbol is visible, as showEvent starts it otherwise.
  connect(&StudioAppearance::shared(), &StudioAppearance::reduceMotionChanged, this, [this](bool on) {
    if (on) {
      tick_->stop();
      opacity_ = 1;
      update();
    } else if (isVisible()) {
      startPulse();
    }
  });
}

bool PulsingSymbol::pulsing() const { return tick_->isActive(); }

void PulsingSymbol::startPulse() {
  // A pulse already running is left alone, since restarting the clock would make the opacity jump
  // back to full.
  if (StudioAppearance::shared().reduceMotion() || pulsing()) return;
  since_.start();
  tick_->start();
}

void PulsingSymbol::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  startPulse();
}

void PulsingSymbol::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // No ticks run while hidden, and the opacity goes back to full so that the symbol does not
  // reappear half faded.
  tick_->stop();
  opacity_ = 1;
}

void PulsingSymbol::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  // The smaller of the text's symbol box and the widget's shorter side, so the symbol is not cut
  // off in a tight widget.
  const double side = std::min<double>(gfx::symbolBoxForText(pointSize_), std::min(width(), height()));
  const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
  gfx::drawSymbol(p, box, name_, color_, gfx::UiWeight::bold);
}

// --- RecordButton

namespace {

constexpr double kPadding = 11;
constexpr double kHeight = 26;

QFont labelFont() { return gfx::uiFont(12, gfx::UiWeight::semibold); }

}  // namespace

// lastSeen_ starts from the take the center already has, so a button made later does not announce
// an old take as just saved.
RecordButton::RecordButton(RecordCenter& rc, std::optional<Demo> demo, QWidget* parent)
    : PressButton(0.95, parent), rc_(rc), demo_(demo), lastSeen_(rc.lastTake()) {
  setFixedHeight(int(kHeight));
  setAccessibleName(localized("Kaydı Başlat"));
  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  // The clock only asks for a repaint; the time shown is worked out afresh from the start time in
  // paintLabel.
  connect(clock_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  pulse_ = new PulsingSymbol(gfx::symbol("record.circle.fill"), 11, Palette::live(), this);
  pulse_->hide();
  connect(this, &QAbstractButton::clicked, this, &RecordButton::act);
  connect(&rc_, &RecordCenter::changed, this, &RecordButton::modelChanged);
  // A demo button gets no shortcut, so it cannot answer keys meant for the real one.
  if (!demo_) {
    auto* keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, [this] {
      // Only the start and recording faces answer the keys.
      const Face f = face();
      if (f == Face::start || f == Face::recording) act();
    });
  }
  refresh();
}

RecordButton::Face RecordButton::face() const {
  if (demo_) {
    switch (*demo_) {
      case Demo::recording: return Face::recording;
      case Demo::saving: return Face::saving;
      case Demo::saved: return Face::saved;
      case Demo::idle:
      case Demo::live: return Face::start;
    }
  }
  // The order is the priority: a running take hides the saved face of the one before, and so does
  // the saving that follows it.
  if (rc_.isRecording()) return Face::recording;
  if (rc_.busy()) return Face::saving;
  if (saved_) return Face::saved;
  return Face::start;
}

void RecordButton::modelChanged() {
  // The changed signal also comes for other reasons, so only a different take opens the saved face
  // and starts its timer.
  if (rc_.lastTake() != lastSeen_) {
    lastSeen_ = rc_.lastTake();
    if (lastSeen_) {
      saved_ = lastSeen_;
      const QString folder = *lastSeen_;
      // The timer carries the folder it was started for, and with the button as its context it
      // does not fire once the button is gone.
      QTimer::singleShot(kSavedHoldMs, this, [this, folder] { savedHoldEnded(folder); });
    }
  }
  refresh();
}

void RecordButton::savedHoldEnded(const QString& folder) {
  // If a second take was saved during the first one's hold, the first timer finds another folder
  // here and leaves the newer face to its own timer.
  if (saved_ != folder) return;
  saved_.reset();
  refresh();
}

QString RecordButton::startWord() const {
  // Fixed words, as on a hardware button: not looked up in the string tables.
  return runningLanguage() == QLatin1String("en") ? QStringLiteral("Record") : QStringLiteral("Kaydet");
}

void RecordButton::refresh() {
  const Face f = face();
  const QString keys = linuxShortcutText(QStringLiteral("⇧⌘R"));
  switch (f) {
    case Face::start:
      setToolTip(rc_.broadcastLive() || demo_ == Demo::live
                     ? localized("Yayını da kaydet: yayının görüntüsünü paylaşır, yayın bitince kayıt da biter (%@)", keys)
                     : localized("Yayına çıkmadan kaydet: ekranda görünen hali ve düzenlemek için her kamera, ekran ve ses ayrı (%@)", keys));
      setAccessibleName(localized("Kaydı Başlat"));
      break;
    case Face::recording:
      setToolTip(rc_.sharesLive() ? localized("Kaydı durdur (yayın sürer) (%@)", keys) : localized("Kaydı durdur (%@)", keys));
      setAccessibleName(localized("Kaydı Durdur"));
      break;
    case Face::saving:
      setToolTip(QString());
      setAccessibleName(localized("Kaydediliyor…"));
      break;
    case Face::saved: {
      // The whole path: where the take went is what the user asks of this face.
      const QString folder = saved_.value_or(QStringLiteral("/Kayıt 2026-11-26 16.40"));
      setToolTip(localized("Kaydı düzenleyicide aç: %@", QFileInfo(folder).fileName()) + QLatin1Char('\n') +
                 QDir::toNativeSeparators(folder));
      setAccessibleName(localized("Kaydedildi · Düzenle"));
      break;
    }
  }
  if (f == Face::recording || f == Face::saving) {
    // A running clock is not started again: each start begins a new second, so frequent changes
    // would keep putting off the tick.
    if (!clock_->isActive()) clock_->start();
  } else {
    clock_->stop();
  }
  pulse_->setVisible(f == Face::recording);
  setCursor(f == Face::saving ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The invalid timer marks the first call, when shown_ has not yet been set from a real face.
  if (f != shown_ || !shownFor_.isValid()) {
    // "Record" coming back where "Saved" stood waits before it takes a press.
    settling_ = shown_ == Face::saved && f == Face::start;
    // Overwritten only after settling_ has compared the face shown before with the new one.
    shown_ = f;
    shownFor_.start();
    updateGeometry();
  }
  setFixedWidth(int(std::ceil(contentWidth(f))));
  // These 13 pixels and the left padding are the space that contentWidth reserves and paintLabel
  // steps over for the recording face.
  pulse_->setGeometry(int(kPadding), int((kHeight - 13) / 2), 13, 13);
  update();
}

// Must follow the steps paintLabel takes along x. The start face, for example, needs 11 + 8 + 6 +
// 11 = 36 around its word: padding, dot, gap and padding. A change to a marker or gap there needs
// the same change here.
double RecordButton::contentWidth(Face f) const {
  const QFontMetricsF m(labelFont());
  switch (f) {
    case Face::start: return kPadding * 2 + 8 + 6 + m.horizontalAdvance(startWord());
    case Face::recording:
      return kPadding * 2 + 13 + 7 + gfx::digitTextWidth(labelFont(), QStringLiteral("00:00")) + 7 + 9;
    case Face::saving:
      return kPadding * 2 + 12 + 6 + QFontMetricsF(gfx::uiFont(12, gfx::UiWeight::medium)).horizontalAdvance(localized("Kaydediliyor…"));
    case Face::saved: return kPadding * 2 + gfx::symbolBoxForText(11) + 6 + m.horizontalAdvance(localized("Kaydedildi · Düzenle"));
  }
  return 80;
}

QSize RecordButton::sizeHint() const { return {int(std::ceil(contentWidth(face()))), int(kHeight)}; }

// While saving, no point counts as inside the button, so the mouse cannot press it down.
bool RecordButton::hitButton(const QPoint& pos) const {
  return face() != Face::saving && PressButton::hitButton(pos);
}

void RecordButton::mousePressEvent(QMouseEvent* event) {
  // "Record" that has just replaced "Saved" under the pointer does not take the press.
  pressedFace_.reset();
  // During the settling time pressedFace_ stays empty, which equals no face, so act() drops the
  // click that follows.
  if (!settling_ || shownFor_.elapsed() >= kSettleMs) pressedFace_ = face();
  mousePressed_ = true;
  PressButton::mousePressEvent(event);
}

void RecordButton::mouseReleaseEvent(QMouseEvent* event) {
  PressButton::mouseReleaseEvent(event);  // a click acts in here
  // Cleared after the base class has had its chance to click. A press released outside the button
  // would otherwise make the next key press count as a mouse click.
  mousePressed_ = false;
}

void RecordButton::showFolder(const QString& folder) {
  // A set openFolder_ takes the place of the file manager, and false from either one is reported
  // as a problem.
  if (!(openFolder_ ? openFolder_(folder) : revealInFileManager(folder)))
    rc_.reportProblem(localized("Kayıt klasörü gösterilemedi (dosya yöneticisi yok): %@", QDir::toNativeSeparators(folder)));
}

void RecordButton::act() {
  if (demo_) return;
  // Read once, because the calls below can change the model and with it the face.
  const Face f = face();
  // A click of the mouse acts on the face it was pressed on.
  const bool fromMouse = std::exchange(mousePressed_, false);
  // If the take ends by itself between press and release, a press on the stop face arrives at
  // another face and does nothing. Keyboard and shortcut presses have no pressed face and skip
  // this check.
  if (fromMouse && pressedFace_ != f) return;
  pressedFace_.reset();
  switch (f) {
    case Face::start: rc_.startRecording(); break;
    case Face::recording: rc_.stop(); break;
    case Face::saved:
      // The take opens in the editor; without one the folder is shown where the user can open it.
      if (saved_ && !(openTake_ && openTake_(*saved_))) showFolder(*saved_);
      break;
    case Face::saving: break;
  }
}

void RecordButton::contextMenuEvent(QContextMenuEvent* event) {
  if (face() != Face::saved || !saved_ || demo_) return;
  QMenu menu(this);
  // A copy, because the hold timer can clear saved_ while the menu runs its own event loop.
  const QString folder = *saved_;
  menu.addAction(localized("Dosya Yöneticisinde Göster"), this, [this, folder] { showFolder(folder); });
  menu.exec(event->globalPos());
}

void RecordButton::paintEvent(QPaintEvent* event) {
  // Kept only for the length of this paint, so that paintLabel can tell which part of the button
  // is being redrawn.
  exposed_ = event->rect();
  PressButton::paintEvent(event);
  exposed_.reset();
}

void RecordButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const Face f = face();
  const double r = look::capsuleRadius(box);
  const QColor primary = Palette::primary(a);
  double x = box.left() + kPadding;
  const double mid = box.center().y();
  // Draws at x and then moves x past the text, so the next item follows on. Digits are measured
  // and drawn with the digit helpers so that width and drawing match.
  auto text = [&](const QString& s, const QFont& font, const QColor& colour, bool digits = false) {
    p.setFont(font);
    p.setPen(colour);
    const double w = digits ? gfx::digitTextWidth(font, s) : QFontMetricsF(font).horizontalAdvance(s);
    // The extra pixel keeps a fractional width from clipping the last letter.
    const QRectF where(x, box.top(), w + 1, box.height());
    if (digits)
      gfx::drawDigitText(p, where, Qt::AlignLeft | Qt::AlignVCenter, s);
    else
      p.drawText(where, Qt::AlignLeft | Qt::AlignVCenter, s);
    x += w;
  };
  switch (f) {
    case Face::start: {
      look::fillRounded(p, box, r, Palette::primary(a, 0.07));
      look::strokeInside(p, box, r, Palette::primary(a, 0.1), 0.75);
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::live());
      p.drawEllipse(QRectF(x, mid - 4, 8, 8));
      x += 8 + 6;
      text(startWord(), labelFont(), primary);
      break;
    }
    case Face::recording: {
      QColor fill = Palette::live(), edge = Palette::live();
      fill.setAlphaF(0.14);
      edge.setAlphaF(0.35);
      look::fillRounded(p, box, r, fill);
      look::strokeInside(p, box, r, edge, 0.75);
      x += 13 + 7;  // the pulsing symbol is a child widget
      // Its pulse shows the plate behind it thirty times a second; the time
      // and the stop sign change once a second, on the clock's own paint.
      if (exposed_ && box == QRectF(rect()) &&
          !exposed_->intersects(QRectF(x, box.top(), box.right() - x, box.height()).toAlignedRect()))
        break;
      // Reached when the exposed part touches the time or stop sign, or when the label is drawn
      // into a box other than the whole widget.
      const QDateTime now = QDateTime::currentDateTime();
      // The demo's start moves along with now, so its time stands still at 12:34.
      const std::optional<QDateTime> start = demo_ ? std::optional(now.addSecs(-754)) : rc_.startedAt();
      text(elapsedText(start, now), labelFont(), primary, true);
      x += 7;
      const double side = gfx::symbolBoxForText(9);
      gfx::drawSymbol(p, QRectF(x, mid - side / 2, side, side), gfx::symbol("stop.fill"), Palette::secondary(a),
                      gfx::UiWeight::bold);
      break;
    }
    case Face::saving: {
      // The ring's phase comes from the wall clock in seconds, wrapped at 100, so the button keeps
      // no animation state for it.
      SpinRing::paintRing(p, QRectF(x, mid - 6, 12, 12), Palette::secondary(a),
                          double(QDateTime::currentMSecsSinceEpoch() % 100000) / 1000);
      x += 12 + 6;
      text(localized("Kaydediliyor…"), gfx::uiFont(12, gfx::UiWeight::medium), Palette::secondary(a));
      break;
    }
    case Face::saved: {
      look::fillRounded(p, box, r, Palette::primary(a, 0.07));
      look::strokeInside(p, box, r, Palette::primary(a, 0.1), 0.75);
      // The same box size that contentWidth counts for this face, so the text begins where the
      // width expects it.
      const double side = gfx::symbolBoxForText(11);
      gfx::drawSymbol(p, QRectF(x, mid - side / 2, side, side), gfx::symbol("checkmark.circle.fill"),
                      Palette::success.in(a), gfx::UiWeight::bold);
      x += side + 6;
      text(localized("Kaydedildi · Düzenle"), labelFont(), primary);
      break;
    }
  }
}

// --- RecordSourcesToggle

RecordSourcesToggle::RecordSourcesToggle(RecordCenter& rc, std::optional<int64_t> demoBytes, QWidget* parent)
    : QWidget(parent), rc_(rc), demoBytes_(demoBytes) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  row_ = new SwitchRow(localized("Düzenlenebilir kayıt"), this);
  row_->setCheckable(true);
  line_ = noteLabel(QString(), 11, this);
  column->addWidget(row_);
  column->addWidget(line_);
  // refresh() also sets the switch and so sets off this signal; the comparison keeps that from
  // being written back to the center.
  connect(row_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on != rc_.keepSources()) rc_.setKeepSources(on);
  });
  connect(&rc_, &RecordCenter::changed, this, &RecordSourcesToggle::refresh);
  refresh();
}

QString RecordSourcesToggle::description() const {
  // The size is an estimate for one hour, and a demo figure replaces it when given, even if that
  // figure is zero.
  const QString size = gigabytesText(demoBytes_ ? *demoBytes_ : rc_.estimatedBytesPerHour());
  return rc_.keepSources()
             ? localized("Her kamera, ekran ve ses ayrı da kaydedilir; kayıt sonradan düzenlenebilir. Saatte yaklaşık %@.", size)
             : localized("Yalnız ekranda görünen hali kaydedilir. Saatte yaklaşık %@.", size);
}

void RecordSourcesToggle::refresh() {
  // The center's value is the one that counts, so the switch follows changes made elsewhere too.
  row_->setChecked(rc_.keepSources());
  // The take already running keeps what it started with.
  row_->setEnabled(!rc_.isRecording());
  // The text depends on both the setting and the estimate, so it is rebuilt on each change of the
  // center.
  line_->setText(description());
}

// --- RecordNotice

namespace {

constexpr double kNoticeGap = 6;
QFont noticeFont() { return gfx::uiFont(10.5); }

}  // namespace

RecordNotice::RecordNotice(RecordCenter& rc, QWidget* parent) : QWidget(parent), rc_(rc) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Lets a layout ask heightForWidth, since a narrower notice wraps onto more lines.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(&rc_, &RecordCenter::changed, this, [this] {
    setVisible(rc_.notice().has_value());
    // A new notice can wrap to another number of lines while staying visible, so the layout has to
    // ask for the height again.
    updateGeometry();
    update();
  });
  setVisible(rc_.notice().has_value());
}

int RecordNotice::heightForWidth(int width) const {
  if (!rc_.notice()) return 0;
  // At least one pixel stays for the text, so a widget narrower than the sign and gap does not ask
  // for a negative width.
  const double textWidth = std::max(1.0, width - gfx::symbolBoxForText(10) - kNoticeGap);
  // The very tall rectangle leaves the height open, so the wrapped text is measured in full.
  const QRectF r = QFontMetricsF(noticeFont()).boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, *rc_.notice());
  return int(std::ceil(r.height()));
}

// Assumes a width of 320 until a layout gives the real one; without a notice the height is 0.
QSize RecordNotice::sizeHint() const { return {320, heightForWidth(320)}; }

void RecordNotice::paintEvent(QPaintEvent*) {
  if (!rc_.notice()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QFont font = noticeFont();
  const QFontMetricsF m(font);
  const double side = gfx::symbolBoxForText(10);
  // The sign sits on the first line's baseline.
  gfx::drawSymbol(p, QRectF(0, m.ascent() - side * 0.85, side, side), gfx::symbol("exclamationmark.triangle.fill"),
                  Palette::warning.in(a));
  p.setFont(font);
  p.setPen(Palette::secondary(a));
  // The text gets the same width that heightForWidth measured with, so its lines break as they
  // were counted.
  p.drawText(QRectF(side + kNoticeGap, 0, width() - side - kNoticeGap, height()), Qt::TextWordWrap | Qt::AlignLeft,
             *rc_.notice());
}

}  // namespace pellavo

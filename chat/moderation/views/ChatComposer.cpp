/*
 * Builds the input row and keeps it in step with a ChatSender. Changes in the sender, the
 * moderation scopes, the appearance and the typed text end in refresh(), which reads the sender
 * again, sets the child widgets from it and lets fitHeight() size the well and the row. Typed text
 * goes out through sendTyped(), ready-made messages straight from their menu's actions. While
 * sendProblem() holds a text, a wrapping notice takes the field's place and sending is off. The
 * sender is held by reference, so it must outlive the row.
 */
#include "chat/moderation/views/ChatComposer.h"

#include "chat/moderation/views/ModerationControls.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pellavo {

namespace {

// Counts graphemes, not QChars: an "e" followed by a combining accent is two QChars but counts as
// 1. toNextBoundary() returns -1 when no boundary is left, at once for empty text, so that gives
// 0.
int characterCount(const QString& text) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (graphemes.toNextBoundary() > 0) ++count;
  return count;
}

// The rounded well behind the field.
class FieldWell : public QWidget {
 public:
  FieldWell(ChatSender& sender, QWidget* parent) : QWidget(parent), sender_(sender) {}
  std::function<void()> resized;

 protected:
  // The notice wraps by the well's width, so a new width can need a new height; the callback leads
  // to ChatComposer::fitHeight().
  void resizeEvent(QResizeEvent*) override {
    if (resized) resized();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // Asked at paint time: the well is half as strong while nothing can be sent, and refresh()
    // repaints it to pick that up.
    p.fillPath(path, Palette::ink.of(this, sender_.sendProblem() ? 0.03 : 0.06));
  }

 private:
  ChatSender& sender_;
};

// The remaining-characters counter: digits in equal cells, so the field
// beside it does not shift as the count changes.
class DigitLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Has to measure with the same digit cells that paintEvent() draws in. Both sides round up, so a
  // fraction of a pixel does not cut a digit.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(gfx::digitTextWidth(font(), text()))), int(std::ceil(metrics.height())));
  }
  // Equal to the size hint, so a narrow row takes its missing width from the field and not from
  // the digits.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    gfx::drawDigitText(p, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, text());
  }
};

}  // namespace

// The send capsule: the paper plane, or a spinner while a send runs.
class SendButton : public PressButton {
 public:
  SendButton(ChatComposer& composer, ChatSender& sender, QWidget* parent)
      : PressButton(0.95, parent), composer_(composer), sender_(sender) {
    setFixedSize(30, 26);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(localized("Gönder"));
    // About 30 repaints a second. The timer carries no angle: paintLabel() passes the clock to the
    // ring, so a late tick does not slow the spinner down.
    tick_.setInterval(33);
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&sender_, &ChatSender::sendingChanged, this, [this] {
      if (sender_.sending())
        tick_.start();
      else
        tick_.stop();
    });
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    // Follows ready() rather than isEnabled(), because the button is also disabled during a send;
    // text typed meanwhile still gets the filled capsule.
    const bool ready = composer_.ready();
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, ready ? Palette::ink.in(a) : Palette::ink.in(a, 0.07));
    const QColor face = ready ? Palette::inkInverse.in(a) : Palette::secondary(a);
    if (sender_.sending()) {
      const QRectF ring(box.center().x() - 6, box.center().y() - 6, 12, 12);
      SpinRing::paintRing(p, ring, face, StudioMotion::clockSeconds());
      return;
    }
    const double side = gfx::symbolBoxForText(11);
    gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    gfx::symbol("paperplane.fill"), face, gfx::UiWeight::bold);
  }

 private:
  ChatComposer& composer_;
  ChatSender& sender_;
  QTimer tick_;
};

namespace {
constexpr int kWellHeight = 28;
// The well's padding around the notice that stands in for the field.
constexpr int kNoticePadding = 5;
}  // namespace

ChatComposer::ChatComposer(ChatSender& sender, bool compact, QWidget* parent)
    : QWidget(parent), sender_(sender), compact_(compact) {
  // The extra pixel is for the line paintEvent() draws along the top, which the top margin of 1
  // keeps free. fitHeight() comes to the same sums: 28 + 14 + 1 = 43 when compact, 28 + 20 + 1 =
  // 49 otherwise.
  setFixedHeight((compact ? 42 : 48) + 1);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(compact ? 10 : 14, 1, compact ? 10 : 14, 0);
  row->setSpacing(8);

  switchRow_ = new QHBoxLayout;
  switchRow_->setSpacing(4);
  row->addLayout(switchRow_);

  auto* well = new FieldWell(sender, this);
  well->resized = [this] { fitHeight(); };
  well_ = well;
  well_->setFixedHeight(kWellHeight);
  auto* inWell = new QHBoxLayout(well_);
  inWell->setContentsMargins(10, 0, 10, 0);
  inWell->setSpacing(6);
  field_ = new QLineEdit(well_);
  field_->setFrame(false);
  field_->setFont(gfx::uiFont(compact ? 11.5 : 12.5));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Why nothing can be written, in whole sentences: a placeholder would cut
  // them at the field's edge, so a wrapping line takes the field's place.
  notice_ = new QLabel(well_);
  notice_->setObjectName(QStringLiteral("composerNotice"));
  notice_->setFont(field_->font());
  notice_->setWordWrap(true);
  notice_->hide();
  counter_ = new DigitLabel(well_);
  counter_->setFont(gfx::uiFont(10.5));
  // Notice and field both stretch, but refresh() shows one at a time, so the shown one gets all
  // the width the counter leaves.
  inWell->addWidget(notice_, 1);
  inWell->addWidget(field_, 1);
  inWell->addWidget(counter_);
  row->addWidget(well_, 1);

  presets_ = new SymbolButton(QSize(26, 26), 11, [](Appearance a) {
    return SymbolButton::Look{gfx::symbol("bolt.horizontal.fill"), Palette::secondary(a), 1};
  }, 1.0, this);
  presets_->setToolTip(localized("Hazır mesajlar: tek tıkla gönder (Pellavo Deck'te tuş olarak da çıkar)"));
  presets_->setAccessibleName(localized("Hazır mesajlar"));
  row->addWidget(presets_);

  send_ = new SendButton(*this, sender, this);
  row->addWidget(send_);

  // clamp() goes first so that refresh() counts the shortened text. Its setText() emits
  // textChanged again, so this slot can run nested inside itself.
  connect(field_, &QLineEdit::textChanged, this, [this] {
    clamp();
    refresh();
  });
  connect(field_, &QLineEdit::returnPressed, this, &ChatComposer::sendTyped);
  connect(send_, &QAbstractButton::clicked, this, &ChatComposer::sendTyped);
  connect(presets_, &QAbstractButton::clicked, this, [this] {
    // popup() returns at once, so the menu has to live on after this slot; presetsMenu() ties its
    // deletion to its closing.
    QMenu* menu = presetsMenu();
    menu->popup(presets_->mapToGlobal(QPoint(0, presets_->height())));
  });
  connect(&sender_, &ChatSender::mutedChanged, this, &ChatComposer::refresh);
  connect(&sender_, &ChatSender::presetsChanged, this, &ChatComposer::refresh);
  connect(&sender_, &ChatSender::sendingChanged, this, &ChatComposer::refresh);
  connect(&sender_.moderation(), &ChatModeration::scopesChanged, this, &ChatComposer::refresh);
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &ChatComposer::refresh);
  // Runs last because it touches the widgets made above.
  refresh();
}

QAbstractButton* ChatComposer::sendButton() const { return send_; }

bool ChatComposer::ready() const { return !field_->text().trimmed().isEmpty() && !sender_.sendProblem(); }

// Cuts by the same count the counter shows. Setting the text only when it is over the limit ends
// the textChanged recursion and leaves the cursor alone during ordinary typing.
void ChatComposer::clamp() {
  const int limit = sender_.limit();
  if (characterCount(field_->text()) > limit) field_->setText(firstCharacters(field_->text(), limit));
}

// Makes new switches only when the writable platforms or their order differ from those shown,
// which each button records in its "platform" property. refresh() runs on each edit of the text,
// so without the early return the buttons would be replaced while someone types. A compact row
// compares against an empty list and so has no switches.
void ChatComposer::rebuildSwitches() {
  const QList<Platform> writable = compact_ ? QList<Platform>() : sender_.writable();
  QList<Platform> shown;
  for (SymbolButton* s : switches_) shown.append(Platform(s->property("platform").toInt()));
  if (shown == writable) return;
  qDeleteAll(switches_);
  switches_.clear();
  for (Platform p : writable) {
    auto* s = new SymbolButton(QSize(24, 24), 18 / 1.25, [this, p](Appearance a) {
      return SymbolButton::Look{platformSymbol(p), Palette::ink.in(a), sender_.muted().contains(p) ? 0.3 : 1.0};
    }, 0.95, this);
    s->setProperty("platform", int(p));
    s->setAccessibleName(displayName(p));
    connect(s, &QAbstractButton::clicked, this, [this, p] { sender_.toggleMuted(p); });
    switchRow_->addWidget(s);
    switches_.append(s);
  }
}

void ChatComposer::refresh() {
  rebuildSwitches();
  for (SymbolButton* s : switches_) {
    const Platform p = Platform(s->property("platform").toInt());
    const bool muted = sender_.muted().contains(p);
    s->setToolTip(muted ? localized("Mesaj %@ sohbetine gitmez. Göndermek için bas.", displayName(p))
                        : localized("Mesaj %@ sohbetine gider. Göndermemek için bas.", displayName(p)));
    s->setCheckable(true);
    // A click on a checkable button flips its check by itself; setting it from the sender keeps
    // the two in agreement.
    s->setChecked(!muted);
    // The switch's look reads muted() only while painting, so a change needs a repaint to show.
    s->update();
  }
  const auto problem = sender_.sendProblem();
  const Appearance a = appearanceOf(this);
  QPalette look = field_->palette();
  look.setColor(QPalette::Base, Qt::transparent);
  look.setColor(QPalette::Text, Palette::primary(a));
  look.setColor(QPalette::PlaceholderText, Palette::secondary(a, problem ? 0.8 : 1.0));
  field_->setPalette(look);
  field_->setPlaceholderText(problem.value_or(localized("Sohbete yaz…")));
  field_->setEnabled(!problem);
  field_->setVisible(!problem);
  notice_->setText(problem.value_or(QString()));
  QPalette quiet = notice_->palette();
  quiet.setColor(QPalette::WindowText, Palette::secondary(a));
  notice_->setPalette(quiet);
  notice_->setVisible(problem.has_value());
  const int limit = sender_.limit();
  const int length = characterCount(field_->text());
  // Appears when fewer than 30 characters are left: with a limit of 200, a length of 170 shows
  // nothing and 171 shows 29.
  counter_->setVisible(!problem && length > limit - 30);
  counter_->setText(QString::number(limit - length));
  QPalette dim = counter_->palette();
  dim.setColor(QPalette::WindowText, Palette::secondary(a));
  counter_->setPalette(dim);
  QStringList targets;
  for (Platform p : sender_.targets()) targets.append(displayName(p));
  send_->setToolTip(problem.value_or(localized("Gönder (↩): %@", targets.join(QStringLiteral(", ")))));
  send_->setEnabled(ready() && !sender_.sending());
  well_->update();
  send_->update();
  // Comes last, since it reads the notice's text and visibility set above.
  fitHeight();
}

// Takes the well's height from the wrapped notice and the row's from the well. A notice 32 high
// needs 32 + 2 * 5 = 42, which makes a compact row 42 + 14 + 1 = 57; one 15 high needs 25 and
// stays at the minimum of 28.
void ChatComposer::fitHeight() {
  int well = kWellHeight;
  // isHidden() tells whether the notice itself was hidden. isVisible() would also be false while a
  // parent is not shown yet, and the height would then miss the notice.
  if (!notice_->isHidden()) {
    const QMargins m = well_->layout()->contentsMargins();
    const int lines = notice_->heightForWidth(std::max(1, well_->width() - m.left() - m.right()));
    well = std::max(kWellHeight, lines + 2 * kNoticePadding);
  }
  // A new well height sends the well a resize, which calls this method again; the check ends that
  // round once both heights fit.
  if (well_->height() != well || height() != well + (compact_ ? 14 : 20) + 1) {
    well_->setFixedHeight(well);
    setFixedHeight(well + (compact_ ? 14 : 20) + 1);
  }
  // Called from the well's own resize: its layout placed the notice for the old height, so it places it again.
  well_->layout()->invalidate();
  well_->layout()->activate();
}

// Return in the field gets here without passing the send button, so its disabled state is no guard
// and the conditions are tested again. The text is sent as typed; trimming only decides whether it
// counts as empty.
void ChatComposer::sendTyped() {
  if (field_->text().trimmed().isEmpty() || sender_.sendProblem() || sender_.sending()) return;
  const QString text = field_->text();
  sender_.send(text);
  field_->clear();
}

QMenu* ChatComposer::presetsMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("presetsMenu"));
  // A chosen action is triggered after the menu starts to hide, so the menu must not be deleted on
  // the spot; deleteLater() waits for the event loop.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  const QStringList presets = sender_.presets();
  const bool blocked = sender_.sendProblem().has_value();
  if (presets.isEmpty()) menu->addAction(localized("Hazır mesaj yok: sık yazdığın bir mesajı yazıp buradan kaydet"))->setEnabled(false);
  for (const QString& preset : presets) {
    // The text is captured by value because the list it comes from ends with this method, before
    // the menu is used.
    QAction* a = menu->addAction(preset, this, [this, preset] { sender_.send(preset); });
    a->setEnabled(!blocked);
  }
  menu->addSeparator();
  QAction* save = menu->addAction(localized("Yazdığımı Hazır Mesaj Olarak Kaydet"), this, [this] {
    sender_.addPreset(field_->text());
    field_->clear();
  });
  // Saving is offered with up to 11 stored messages, so this entry can bring the list to 12 and is
  // then disabled.
  save->setEnabled(!field_->text().trimmed().isEmpty() && presets.size() <= 11);
  if (!presets.isEmpty()) {
    QMenu* remove = menu->addMenu(localized("Hazır Mesajı Sil"));
    for (const QString& preset : presets) remove->addAction(preset, this, [this, preset] { sender_.removePreset(preset); });
  }
  return menu;
}

void ChatComposer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRectF(0, 0, width(), 1), Palette::track.of(this));
}

}  // namespace pellavo

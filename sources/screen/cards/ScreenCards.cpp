/*
 * Builds two settings cards out of small self-painted widgets and keeps them in step with the
 * objects that own the settings. User actions go from a widget's signal to the guard or the screen
 * sources; their change signals come back through the refresh methods, which set the widgets
 * silently so that nothing is echoed. Guard state is copied while its lock is held, and the
 * widgets are touched after the lock is released. A one-second timer, running while masking is on,
 * rereads the counts and the delay for the status line.
 */
#include "sources/screen/cards/ScreenCards.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/guard/SecretGuard.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo::screen {

namespace {

// A label in the primary or secondary colour of its window's appearance.
class ToneLabel final : public QLabel {
 public:
  // Text is parsed as rich text, so callers pass it through plain() unless it carries markup of
  // their own.
  ToneLabel(const QString& text, double px, bool secondary, QWidget* parent, bool wrap = true)
      : QLabel(text, parent), secondary_(secondary) {
    setFont(gfx::uiFont(px));
    setWordWrap(wrap);
    setTextFormat(Qt::RichText);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const Appearance a = appearanceOf(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, secondary_ ? Palette::secondary(a) : Palette::primary(a));
    setPalette(pal);
    QLabel::paintEvent(event);
  }

 private:
  bool secondary_;
};

QString plain(const QString& text) { return text.toHtmlEscaped(); }

// The warning row and the status line share their rounded tint.
void paintTint(QPainter& p, const QRectF& box, Appearance a) {
  look::fillRounded(p, box, 8, Palette::primary(a, 0.04 / 0.85));
}

class WarningRow final : public QWidget {
 public:
  WarningRow(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 36 is 10 of padding, an 18-wide icon column and a gap of 8; the 14-wide
    // symbol painted at x 12 sits in the middle of that column.
    row->setContentsMargins(10 + 18 + 8, 8, 10, 8);
    row->addWidget(new ToneLabel(plain(text), 10.5, true, this));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    paintTint(p, QRectF(rect()), a);
    gfx::drawSymbol(p, QRectF(10 + 2, 9, 14, 14), gfx::symbol("exclamationmark.triangle.fill"), Palette::warning.in(a),
                    gfx::UiWeight::semibold);
  }
};

class WordsField final : public QLineEdit {
 public:
  explicit WordsField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(gfx::uiFont(12));
    setFixedHeight(30);
    setTextMargins(9, 0, 9, 0);
    setPlaceholderText(localized("e-posta, müşteri adı… (virgülle ayır)"));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // This painter has to end before QLineEdit::paintEvent opens its own on the same widget,
      // hence the inner block.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      look::fillRounded(p, QRectF(rect()), 7, Palette::primary(appearanceOf(this), 0.05 / 0.85));
    }
    const Appearance a = appearanceOf(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::primary(a));
    // The hint says what to type, so it reads as a secondary label does.
    pal.setColor(QPalette::PlaceholderText, Palette::secondary(a));
    setPalette(pal);
    QLineEdit::paintEvent(event);
  }
};

}  // namespace

// The title is escaped here but the subtitle is taken as rich text, so callers escape it. The
// switch has no text of its own and gets the title as its accessible name. It stays outside the
// layout: the right margin reserves its place and resizeEvent puts it there.
CardSwitch::CardSwitch(const QString& title, const QString& subtitle, bool on, QWidget* parent) : QWidget(parent) {
  switch_ = new SwitchRow(QString(), this);
  const QSize knob = switch_->sizeHint();
  switch_->resize(knob);
  switch_->setAccessibleName(title);
  switch_->setChecked(on);
  // The labels wrap in the width the switch leaves them.
  auto* labels = new QVBoxLayout(this);
  labels->setContentsMargins(0, 0, knob.width() + 10, 0);
  labels->setSpacing(1);
  labels->addWidget(new ToneLabel(plain(title), 12, false, this, false));
  labels->addWidget(new ToneLabel(subtitle, 10.5, true, this));
  // clicked comes from the user's action and not from setChecked, so toggled reports user changes
  // alone.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) { emit toggled(checked); });
}

void CardSwitch::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  switch_->move(width() - switch_->width(), 0);
}

bool CardSwitch::isOn() const { return switch_->isChecked(); }

void CardSwitch::setOn(bool on) {
  const QSignalBlocker quiet(switch_);
  switch_->setChecked(on);
}

// Readiness outranks the rest: until then count and ms are ignored. Afterwards the count picks the
// title and tone, and the delay appears when it is above zero, so 16.9 shows as 16 and 0.4 as 0.
GuardStatusText guardStatusText(bool ready, int count, double ms) {
  GuardStatusText t;
  if (!ready) {
    t.symbol = QStringLiteral("hourglass");
    t.title = localized("Hazırlanıyor…");
    t.subtitle = localized("Hazır olana kadar ekran paylaşımı bulanık görünür.");
    t.tone = GuardStatusText::Tone::waiting;
    return t;
  }
  if (count == 0) {
    t.symbol = QStringLiteral("checkmark.shield");
    t.title = localized("Ekranda gizli bilgi görünmüyor");
    t.tone = GuardStatusText::Tone::clear;
  } else {
    t.symbol = QStringLiteral("lock.shield.fill");
    t.title = localized("%lld gizli bilgi maskeleniyor", static_cast<long long>(count));
    t.tone = GuardStatusText::Tone::masking;
  }
  // The delay shows in whole milliseconds, cut, not rounded.
  t.subtitle = ms > 0 ? localized("Ekran paylaşımı çözümleme süresi kadar geriden gelir (şu an %@ ms).",
                                  QString::number(static_cast<long long>(std::trunc(ms))))
                      : localized("Ekran paylaşımı çözümleme süresi kadar geriden gelir.");
  return t;
}

// Blanks are not empty: "a, ,b" gives "a", " " and "b".
QStringList wordPieces(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }

namespace {
const QString& blurShortcut() {
  static const QString keys = linuxShortcutText(QStringLiteral("⌃⌘B"));
  return keys;
}
QFont blurLabelFont() { return gfx::uiFont(11.5, gfx::UiWeight::medium); }
QFont blurShortcutFont() { return gfx::uiFont(10.5, gfx::UiWeight::medium); }
// Left of the label: margin, eye, gap; right of it: gap, the shortcut, margin.
double blurLabelRoom(int width) {
  // The fixed parts take 43, so a width of 240 with a 40-wide shortcut leaves 157 for the label. A
  // very narrow width gives a negative result, which heightForWidth raises to 1.
  return width - 10 - 13 - 6 - 4 - QFontMetricsF(blurShortcutFont()).horizontalAdvance(blurShortcut()) - 10;
}
}  // namespace

BlurAllButton::BlurAllButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setToolTip(localized(
      "Beklenmedik bir şey ekrana gelirse: ekran paylaşımlarının tamamı anında bulanıklaşır (%@)", blurShortcut()));
  setAccessibleName(label());
}

// The label depends on the state, so the accessible name and the wrapped height have to follow it;
// updateGeometry makes the layout ask for the height again. This changes the button alone; the
// click handler tells the guard.
void BlurAllButton::setPanic(bool panic) {
  panic_ = panic;
  setAccessibleName(label());
  updateGeometry();
  update();
}

// The 1000-high box is just room to wrap in. A text 28.2 high gives 29 + 14 = 43; one 14 high
// gives 28 and is raised to the minimum of 30.
int BlurAllButton::heightForWidth(int width) const {
  const QRectF text = QFontMetricsF(blurLabelFont())
                          .boundingRect(QRectF(0, 0, std::max(1.0, blurLabelRoom(width)), 1000), Qt::TextWordWrap, label());
  return std::max(30, int(std::ceil(text.height())) + 14);
}

QString BlurAllButton::label() const {
  return panic_ ? localized("Bulanıklığı kaldır") : localized("Ekran paylaşımını tümüyle bulanıklaştır");
}

void BlurAllButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  QRectF box(rect());
  if (isDown()) {
    // Scales the drawing about the button's centre; without the two shifts it would shrink towards
    // the top left corner.
    p.translate(box.center());
    p.scale(0.95, 0.95);
    p.translate(-box.center());
  }
  look::fillRounded(p, box, 7, panic_ ? Palette::ink.in(a) : Palette::primary(a, 0.06 / 0.85));
  const QColor text = panic_ ? Palette::inkInverse.in(a) : Palette::primary(a);
  const QColor icon = panic_ ? Palette::inkInverse.in(a) : Palette::ink.in(a);
  gfx::drawSymbol(p, QRectF(10, (height() - 13) / 2.0, 13, 13),
                  panic_ ? gfx::symbol("eye") : gfx::symbol("eye.slash.fill"), icon, gfx::UiWeight::semibold);
  const QFont shortcutFont = blurShortcutFont();
  const double shortcutWidth = QFontMetricsF(shortcutFont).horizontalAdvance(blurShortcut());
  p.setFont(shortcutFont);
  p.setPen(panic_ ? Palette::inkInverse.in(a, 0.8) : Palette::secondary(a));
  p.drawText(QRectF(width() - 10 - shortcutWidth, 0, shortcutWidth + 1, height()), Qt::AlignVCenter, blurShortcut());
  p.setFont(blurLabelFont());
  p.setPen(text);
  // Uses the same font and width as heightForWidth, so the text wraps into the height it was
  // given; change both together.
  p.drawText(QRectF(10 + 13 + 6, 0, blurLabelRoom(width()), height()), Qt::AlignVCenter | Qt::TextWordWrap, label());
}

GuardStatusLine::GuardStatusLine(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void GuardStatusLine::setText(const GuardStatusText& text) {
  // The subtitle is the part that wraps, so a new title or symbol needs a repaint but no new
  // layout.
  const bool grew = text.subtitle != text_.subtitle;
  text_ = text;
  if (grew) updateGeometry();
  update();
}

int GuardStatusLine::heightForWidth(int width) const {
  // A width of 240 leaves 194 for the text. These margins, the gap of 1 and both fonts are
  // repeated in paintEvent and have to match it, or the subtitle would be cut or leave a gap.
  const double room = std::max(40, width - 10 - 18 - 8 - 10);
  const QRectF sub = QFontMetricsF(gfx::uiFont(10.5)).boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap,
                                                                     text_.subtitle);
  return int(std::ceil(8 + QFontMetricsF(gfx::uiFont(11.5, gfx::UiWeight::medium)).height() + 1 + sub.height() + 8));
}

void GuardStatusLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  paintTint(p, QRectF(rect()), a);
  QColor tone = Palette::warning.in(a);
  if (text_.tone == GuardStatusText::Tone::clear) tone = Palette::success.in(a);
  if (text_.tone == GuardStatusText::Tone::masking) tone = Palette::ink.in(a);
  gfx::drawSymbol(p, QRectF(10 + 2, (height() - 14) / 2.0, 14, 14), text_.symbol, tone, gfx::UiWeight::semibold);
  const double left = 10 + 18 + 8;
  const double room = width() - left - 10;
  const QFont titleFont = gfx::uiFont(11.5, gfx::UiWeight::medium);
  const double titleHeight = QFontMetricsF(titleFont).height();
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(left, 8, room, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text_.title);
  p.setFont(gfx::uiFont(10.5));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(left, 8 + titleHeight + 1, room, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             text_.subtitle);
}

SecretGuardCard::SecretGuardCard(SecretGuard& guard, QWidget* parent) : QWidget(parent), guard_(guard) {
  setObjectName(QStringLiteral("secretGuardCard"));
  bool on = false, hard = false, all = false;
  QStringList list;
  {
    std::lock_guard hold(guard_.lock);
    on = guard_.on;
    hard = guard_.hard;
    all = guard_.all;
    list = guard_.list;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  enabled_ = new CardSwitch(localized("Gizli bilgileri maskele"),
                            plain(localized("API anahtarı, belirteç ve parolalar yayına çıkmadan bulanıklaşır.")), on,
                            content);
  column->addWidget(enabled_);

  // Shown only while masking is on.
  status_ = new GuardStatusLine(content);
  column->addWidget(status_);
  // The key=value part is shown as inline code.
  QString strictNote = plain(localized(
      "Tanınmayan biçimdeki anahtarlar için emniyet payı. Kapalıyken yalnız bilinen biçimler ve `ANAHTAR=değer` "
      "satırları maskelenir."));
  // The code tags go in after escaping, so they stay live while the rest of the note is literal. A
  // translation without a pair of backticks fails the test below and is shown as it is.
  const int open = int(strictNote.indexOf(QLatin1Char('`')));
  const int close = int(strictNote.indexOf(QLatin1Char('`'), open + 1));
  if (open >= 0 && close > open)
    strictNote = strictNote.left(open) + QStringLiteral("<code>") + strictNote.mid(open + 1, close - open - 1) +
                 QStringLiteral("</code>") + strictNote.mid(close + 1);
  strict_ = new CardSwitch(localized("Rastgele görünen uzun dizgiler de"), strictNote, hard, content);
  column->addWidget(strict_);
  auto* caption = new ToneLabel(plain(localized("Her zaman gizle")), 11, true, content, false);
  words_ = new WordsField(content);
  words_->setText(list.join(QStringLiteral(", ")));
  auto* wordsNote = new ToneLabel(
      plain(localized("Yayın anahtarların ve platformların gizli anahtarları kendiliğinden bu listededir.")), 10.5,
      true, content);
  column->addWidget(caption);
  column->addSpacing(-5);
  column->addWidget(words_);
  column->addSpacing(-5);
  column->addWidget(wordsNote);
  // Widgets that apply() hides while masking is off. The blur-all button and the closing note are
  // left out, so they stay visible either way.
  masking_ = {status_, strict_, caption, words_, wordsNote};

  blurAll_ = new BlurAllButton(content);
  blurAll_->setPanic(all);
  column->addWidget(blurAll_);
  column->addWidget(new ToneLabel(
      plain(localized("Bu bir emniyet ağıdır, garanti değildir: çok küçük ya da soluk yazıyı, görselin içindeki "
                      "bilgiyi ve tanınmayan biçimleri kaçırabilir.")),
      10.5, true, content));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new PanelSection(localized("Gizli Bilgi Koruması"), content, this));

  connect(enabled_, &CardSwitch::toggled, this, [this](bool value) {
    guard_.setEnabled(value);
    apply();
  });
  connect(strict_, &CardSwitch::toggled, this, [this](bool value) { guard_.setStrict(value); });
  connect(words_, &QLineEdit::editingFinished, this, &SecretGuardCard::commitWords);
  connect(blurAll_, &QAbstractButton::clicked, this, [this] {
    // The button is not checkable, so the next state is derived from the current one. It is shown
    // first and then passed to the guard.
    const bool panic = !blurAll_->panic();
    blurAll_->setPanic(panic);
    guard_.setBlurAll(panic);
  });
  connect(&guard_, &SecretGuard::changed, this, &SecretGuardCard::refreshFromGuard);
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &SecretGuardCard::refreshStatus);
  apply();
}

// Brings the card in line with the masking switch. The status is read once before the timer
// starts, otherwise its line would stay stale for the first second.
void SecretGuardCard::apply() {
  const bool on = enabled_->isOn();
  for (QWidget* w : masking_) w->setVisible(on);
  if (on) {
    refreshStatus();
    tick_.start();
  } else {
    tick_.stop();
  }
}

void SecretGuardCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asks the guard to prepare when the card appears with masking on; until its warm flag is set
  // the status line shows the waiting text.
  if (enabled_->isOn()) guard_.warmUp();
}

// The field is refilled from the guard's list, so the user sees what was kept and not what was
// typed. setText does not emit editingFinished, so this does not trigger itself again.
void SecretGuardCard::commitWords() {
  guard_.setWords(wordPieces(words_->text()));
  QStringList stored;
  {
    std::lock_guard hold(guard_.lock);
    stored = guard_.list;
  }
  words_->setText(stored.join(QStringLiteral(", ")));
}

// Adds up masks and windows over the sources and takes the slowest delay: 2 masks and 1 window at
// 12 ms plus 1 mask at 30 ms give 4 and 30.
void SecretGuardCard::refreshStatus() {
  int count = 0;
  double ms = 0;
  bool ready = false;
  {
    std::lock_guard hold(guard_.lock);
    for (const auto& [id, source] : guard_.sources) {
      count += int(source->masks.size() + source->windows.size());
      ms = std::max(ms, source->ms);
    }
    ready = guard_.warm;
  }
  status_->setText(guardStatusText(ready, count, ms));
}

// The setters used here are silent, so reading the guard does not write back to it. The words
// field is not touched, which keeps a half-typed entry.
void SecretGuardCard::refreshFromGuard() {
  bool on = false, hard = false, all = false;
  {
    std::lock_guard hold(guard_.lock);
    on = guard_.on;
    hard = guard_.hard;
    all = guard_.all;
  }
  enabled_->setOn(on);
  strict_->setOn(hard);
  blurAll_->setPanic(all);
  apply();
}

// screens_ is a QPointer and turns null when the sources object is destroyed, which is why the
// switch handler and refresh() test it before use.
SelfShareCard::SelfShareCard(QString sourceID, ScreenSources& screens, QWidget* parent)
    : QWidget(parent), sourceID_(std::move(sourceID)), screens_(&screens) {
  setObjectName(QStringLiteral("selfShareCard"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  share_ = new CardSwitch(
      localized("Pellavo'yu da paylaş"),
      plain(localized("Uygulamayı yayında anlatmak için. Tüm ekran paylaşımında Pellavo görünür, pencere seçicide "
                      "Pellavo'nun pencereleri de çıkar.")),
      screens.includeSelf(), content);
  column->addWidget(share_);
  warning_ = new WarningRow(localized("Önizleme ekrandayken yayın kendi içinde tekrarlanır (ayna). Anlatırken Mağaza, "
                                      "Ayarlar gibi ekranlara geç ya da stüdyo penceresini küçült."),
                            content);
  column->addWidget(warning_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new PanelSection(localized("Pellavo Pencereleri"), content, this));

  connect(share_, &CardSwitch::toggled, this, [this](bool on) {
    if (screens_) screens_->setIncludeSelf(on);
  });
  connect(&screens, &ScreenSources::includeSelfChanged, this, &SelfShareCard::refresh);
  // The warning depends on whether this source shows the app itself, which can change with the
  // source list and not just with the switch.
  connect(&screens, &ScreenSources::sourcesChanged, this, &SelfShareCard::refresh);
  refresh();
}

void SelfShareCard::refresh() {
  if (!screens_) return;
  share_->setOn(screens_->includeSelf());
  warning_->setVisible(screens_->showsSelf(sourceID_));
}

}  // namespace pellavo::screen

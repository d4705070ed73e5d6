/*
 * Builds the inspector panel for a caption layer and keeps its controls in step with two sources:
 * the layer's own box, reached through a binding, and the shared Captions controller. The
 * constructor creates and wires the widgets once, and refresh() then fills them from both sources.
 * Changes to the box go through edit(), which writes the box back and refreshes; shared settings
 * go straight to the controller, whose changed signal leads back to refresh(). The filling_ flag
 * keeps values set by refresh() from being written back as edits. The free functions turn
 * controller state into status lines and menu entries without touching a widget. Showing and
 * hiding the panel starts and stops the demo.
 */
#include "speech/captions/views/CaptionLayerEditor.h"

#include "audio/engine/AudioChannel.h"
#include "platform/gfx/UiFont.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/Captions.h"
#include "speech/captions/draw/CaptionArt.h"
#include "speech/whisper/WhisperModel.h"
#include "studio/widgets/partstyle/PartStyleEditor.h"
#include "studio/widgets/Appearance.h"
#include "support/Defaults.h"
#include "studio/widgets/MeterBar.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

// The order ties these to swatches_: the swatch at index i is made from entry i, and refresh()
// rings it when the box's accent equals that same entry. The comparison is on the exact string, so
// "#ffd43b" in lower case would ring nothing.
const QStringList kAccents = {u"#FFD43B"_s, u"#4ADE80"_s, u"#38BDF8"_s, u"#F472B6"_s, u"#FB923C"_s};
// Indexed by the segment of the hold picker, so the order must match its labels: 3, 5 and 10
// seconds, then 0 for the "Kalsın" segment.
const std::vector<double> kHolds = {3, 5, 10, 0};

QColor dotColor(CaptionStatusLine::Dot dot, Appearance a) {
  switch (dot) {
    case CaptionStatusLine::Dot::ink: return Palette::ink.in(a);
    case CaptionStatusLine::Dot::warning: return Palette::warning.in(a);
    case CaptionStatusLine::Dot::green: return Palette::on();
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enum.
    case CaptionStatusLine::Dot::muted: break;
  }
  return Palette::secondary(a, 0.5);
}

QLabel* label(const QString& text, double px, gfx::UiWeight weight, bool secondary, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Names and error messages from elsewhere end up in these labels; plain text keeps Qt from
  // reading markup into them.
  l->setTextFormat(Qt::PlainText);
  l->setFont(gfx::uiFont(px, weight));
  QPalette palette = l->palette();
  const Appearance a = appearanceOf(parent);
  palette.setColor(QPalette::WindowText, secondary ? Palette::secondary(a) : Palette::primary(a));
  l->setPalette(palette);
  return l;
}

// Changes the WindowText role alone and leaves the rest of the label's palette as it was.
// refresh() uses it for the labels that switch between a normal and a warning colour.
void paintText(QLabel* l, const QColor& c) {
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, c);
  l->setPalette(palette);
}

// A round dot of one colour.
class Dot final : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }
  void setColor(const QColor& c) {
    color_ = c;
    update();
  }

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

// The status card's background: the label colour at 4.5 %, radius 8.
class Card final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Looked up on each paint, so the card follows an appearance change at its next repaint.
    QColor c = Palette::primary(appearanceOf(this));
    c.setAlphaF(0.045f);
    p.setBrush(c);
    p.drawRoundedRect(rect(), 8, 8);
  }
};

// The download bar: a faint track over the full width with the filled part drawn on top. At a
// width of 200, a fraction of 0.25 fills 50 pixels.
class Progress final : public QWidget {
 public:
  explicit Progress(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
  void setFraction(double f) {
    // The fill is the widget's width times this value, so the clamp keeps it inside the track.
    fraction_ = std::clamp(f, 0.0, 1.0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor ink = Palette::ink.in(appearanceOf(this));
    QColor track = ink;
    track.setAlphaF(0.15f);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 2, 2);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 2, 2);
  }

 private:
  double fraction_ = 0;
};

class Swatch final : public QWidget {
 public:
  // The callback must not be empty, because a click calls it unchecked. The swatch does not ring
  // itself when picked: the pick changes the box, and the refresh that follows calls setChosen()
  // on the swatches.
  Swatch(QString hex, std::function<void(const QString&)> pick, QWidget* parent)
      : QWidget(parent), hex_(std::move(hex)), pick_(std::move(pick)) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
  }
  void setChosen(bool on) {
    chosen_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (chosen_) {
      QColor ring = Palette::primary(appearanceOf(this));
      ring.setAlphaF(0.9f);
      p.setPen(QPen(ring, 2));
      p.setBrush(Qt::NoBrush);
      // The 2-pixel pen is centred on this circle, so the ring covers the widget's outermost 2
      // pixels. The disc below starts 3 pixels in, which leaves a 1-pixel gap between them.
      p.drawEllipse(QRectF(1, 1, 22, 22));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(captionAccentColor(hex_));
    p.drawEllipse(QRectF(3, 3, 18, 18));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Letting go outside the swatch picks nothing, so a press can be abandoned by dragging away.
    if (rect().contains(e->pos())) pick_(hex_);
  }

 private:
  QString hex_;
  std::function<void(const QString&)> pick_;
  bool chosen_ = false;
};

// Makes a titled block and hands its layout out through `body`, while the block itself is returned
// for the caller to place. The constructor passes the same variable each time, so after a call its
// later body->add lines land in the new section.
QWidget* section(const QString& title, QVBoxLayout*& body, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(8);
  column->addWidget(label(title, 12, gfx::UiWeight::semibold, false, box));
  body = column;
  return box;
}

// The returned layout has no owner until the caller adds it to another layout. `parent` must be
// the widget that layout belongs to, since it owns the title label.
QHBoxLayout* row(const QString& title, QWidget* control, QWidget* parent) {
  auto* h = new QHBoxLayout;
  h->addWidget(label(title, 11.5, gfx::UiWeight::medium, true, parent));
  h->addStretch(1);
  h->addWidget(control);
  return h;
}

// A small pop-up menu in the studio's raised-control colours.
QComboBox* menu(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setMaximumWidth(170);
  box->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  const Appearance a = appearanceOf(parent);
  // The colours are fixed into the sheet when the menu is made. The disabled colour is written
  // with its alpha, which a plain name() would drop.
  box->setStyleSheet(u"QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px; }"
                     "QComboBox::drop-down { border: none; width: 16px; }"
                     "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %3; }"
                     // The list's colour above covers the palette's disabled one:
                     // an entry shown only to say why it cannot be chosen is greyed here.
                     "QComboBox::item:disabled { color: %4; }"_s
                         .arg(Palette::raised.in(a).name(), Palette::primary(a).name(), Palette::hairline.in(a).name(),
                              Palette::tertiary(a).name(QColor::HexArgb)));
  return box;
}

// Nested layouts do not pass a wrapped label's height on; reserve it for the
// inspector column's narrowest text width. A label without text has no
// height for a width (Qt says -1) and reserves none.
void reserveHeight(QLabel* l) { l->setMinimumHeight(std::max(0, l->heightForWidth(260))); }

// The height is reserved for the text given here. Whoever changes the text later has to call
// reserveHeight() again, as refresh() does for heard_.
QLabel* note(const QString& text, QWidget* parent) {
  QLabel* l = label(text, 10.5, gfx::UiWeight::regular, true, parent);
  l->setWordWrap(true);
  reserveHeight(l);
  return l;
}

}  // namespace

// `enabled` matters only when the state is none of downloading, failed, preparing or listening; it
// then separates waiting from off. The progress value is set for a download alone, and that is
// what makes the card show its bar.
CaptionStatusLine captionStatusLine(const Captions::State& state, bool enabled, const std::optional<QString>& source,
                                    const QString& fetched) {
  using S = Captions::State;
  using D = CaptionStatusLine::Dot;
  if (const auto* d = std::get_if<S::Downloading>(&state.v)) {
    // The cast cuts off rather than rounds: 0.999 gives 99, so 100 appears only once the fraction
    // reaches 1.
    const int64_t percent = int64_t(d->fraction * 100);
    return {fetched.isEmpty() ? localized("Konuşma modeli iniyor · %%%lld (bir kez)", percent)
                              : localized("Konuşma modeli iniyor: %@ · %%%lld (bir kez)", fetched, percent),
            D::ink, false, d->fraction};
  }
  if (const auto* f = std::get_if<S::Failed>(&state.v)) return {f->text, D::warning, true, {}};
  if (state.is<S::Preparing>()) return {localized("Hazırlanıyor…"), D::ink, false, {}};
  // Without a known source name the line falls back to the general word for a microphone.
  if (state.is<S::Listening>())
    return {localized("Dinliyor · %@", source.value_or(localized("mikrofon"))), D::green, false, {}};
  return {enabled ? localized("Bekliyor") : localized("Kapalı"), D::muted, false, {}};
}

CaptionStatusLine translationStatusLine(const Captions::TranslationState& state) {
  using T = Captions::TranslationState;
  using D = CaptionStatusLine::Dot;
  if (const auto* u = std::get_if<T::Unavailable>(&state.v)) return {u->text, D::warning, true, {}};
  if (state.is<T::Preparing>()) return {localized("Çeviri modeli yükleniyor…"), D::ink, false, {}};
  if (const auto* r = std::get_if<T::Ready>(&state.v)) {
    // A ready translator can still carry a problem, and the problem's text then takes the place of
    // the ready message.
    if (!r->problem.isEmpty()) return {r->problem, D::warning, true, {}};
    return {localized("Çeviri hazır"), D::green, false, {}};
  }
  return {localized("Altyazı açılınca başlar"), D::muted, false, {}};
}

// Works in three steps: collect the targets by status, sort them by title, then add the entries
// with a fixed place. It reads nothing but its arguments, so a result can be checked without a
// controller.
std::vector<CaptionMenuEntry> translationMenu(const QString& spoken, const QString& chosen,
                                              const QMap<QString, QString>& targetStatus,
                                              const QMap<QString, QString>& packages,
                                              const QMap<QString, QString>& reasons) {
  std::vector<CaptionMenuEntry> targets;
  for (auto it = targetStatus.begin(); it != targetStatus.end(); ++it) {
    const QString& code = it.key();
    // A prefix test, so speaking "en-US" leaves out the target "en". If that target is also the
    // chosen one, it comes back at the end of the list as not choosable.
    if (spoken.startsWith(code)) continue;
    const QString name = Captions::targetTitle(code);
    if (it.value() == u"installed"_s) {
      targets.push_back({code, name});
    } else if (it.value() == u"supported"_s) {
      // With no package named, the entry says the target must be downloaded; otherwise it names
      // the package to install.
      const QString package = packages.value(code);
      targets.push_back({code, package.isEmpty() ? localized("%@ (indirilmeli)", name)
                                                 : localized("%@ (kurulmalı: %@)", name, package)});
    } else if (const QString why = reasons.value(code); !why.isEmpty()) {
      // Reached for a status that is neither installed nor supported. Such a target is listed with
      // its reason, and left out entirely when no reason is given.
      targets.push_back({code, name + u" · "_s + why, false});
    }
  }
  // In the order of the interface language's alphabet.
  const QCollator order{QLocale(runningLanguage())};
  // Sorting comes before the leftover chosen target and the off entry are added, so those two keep
  // their places at the end and the front.
  std::sort(targets.begin(), targets.end(),
            [&](const CaptionMenuEntry& a, const CaptionMenuEntry& b) { return order.compare(a.title, b.title) < 0; });
  // A target chosen before that this computer cannot translate into stays in sight, as what it is.
  if (!chosen.isEmpty() && std::none_of(targets.begin(), targets.end(), [&](const auto& e) { return e.code == chosen; }))
    targets.push_back({chosen, localized("%@ (çevrilemez)", Captions::targetTitle(chosen)), false});
  std::vector<CaptionMenuEntry> out{{QString(), localized("Kapalı")}};
  out.insert(out.end(), targets.begin(), targets.end());
  return out;
}

// Creates the widgets empty and leaves their contents to the refresh() at the end. The controller
// and the demo are held by reference and must outlive the editor; the destructor may still call
// the demo.
CaptionLayerEditor::CaptionLayerEditor(Binding binding, Captions& captions, CaptionDemo& demo, Switcher* sw,
                                       QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), captions_(captions), demo_(demo), sw_(sw) {
  setObjectName(u"captionLayerEditor"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Listening.
  QVBoxLayout* body = nullptr;
  column->addWidget(section(localized("Dinleme"), body, this));
  status_ = new Card(this);
  auto* card = new QVBoxLayout(status_);
  card->setContentsMargins(10, 10, 10, 10);
  card->setSpacing(6);
  auto* first = new QHBoxLayout;
  first->setSpacing(7);
  statusDot_ = new Dot(status_);
  statusText_ = label(QString(), 11.5, gfx::UiWeight::medium, false, status_);
  statusText_->setWordWrap(true);
  first->addWidget(statusDot_, 0, Qt::AlignVCenter);
  first->addWidget(statusText_, 1);
  card->addLayout(first);
  progress_ = new Progress(status_);
  card->addWidget(progress_);
  MeterBarLook look;
  look.floor = -60;
  look.color = Palette::on();
  look.hotAbove = -6;
  look.adaptiveHot = Palette::warning;
  look.gradient = true;
  look.track = 0.08;
  look.minFill = 3;
  look.signal = -1;
  look.animation = 0.08;
  meter_ = new MeterBar([this]() -> float {
    // Asked again on each reading, so the meter follows a change of microphone without being
    // rebuilt. With no channel it returns -90, below the meter's floor of -60.
    AudioChannel* ch = captions_.pickChannel();
    return ch ? ch->liveLevelDb() : -90.0f;
  }, look, status_);
  meter_->setFixedHeight(4);
  card->addWidget(meter_);
  body->addWidget(status_);
  enabled_ = new SwitchRow(localized("Altyazı açık"), this);
  enabled_->setCheckable(true);
  connect(enabled_, &SwitchRow::clicked, this, [this](bool on) { captions_.setEnabled(on); });
  body->addWidget(enabled_);
  microphone_ = menu(this);
  // These menus listen to activated, which Qt sends for a user's choice and not when code changes
  // the index. refresh() can therefore clear and refill them without setting anything on the
  // controller.
  connect(microphone_, &QComboBox::activated, this, [this](int index) {
    // The automatic entry carries an empty id, which becomes "no source set" on the controller.
    const QString id = microphone_->itemData(index).toString();
    captions_.setSourceID(id.isEmpty() ? std::nullopt : std::optional(id));
  });
  body->addLayout(row(localized("Mikrofon"), microphone_, this));
  // A menu: "Detect" and the languages do not fit side by side in the narrowest column.
  spoken_ = menu(this);
  // The rows are added once, in the order of spokenLanguages(). refresh() relies on that order
  // when it renames rows and selects one by index.
  for (const CaptionLanguage& l : Captions::spokenLanguages()) spoken_->addItem(l.title, l.id);
  connect(spoken_, &QComboBox::activated, this,
          [this](int i) { captions_.setLanguage(spoken_->itemData(i).toString()); });
  body->addLayout(row(localized("Konuşma dili"), spoken_, this));
  heard_ = note(QString(), this);
  body->addWidget(heard_);
  download_ = new SolidButton(QString(), ControlSize::small, this);
  connect(download_, &QAbstractButton::clicked, this, [this] { captions_.downloadSpeechModel(); });
  body->addWidget(download_, 0, Qt::AlignLeft);

  // Translation.
  column->addWidget(section(localized("Çeviri"), body, this));
  target_ = menu(this);
  connect(target_, &QComboBox::activated, this,
          [this](int index) { captions_.setTranslateTo(target_->itemData(index).toString()); });
  body->addLayout(row(localized("Çeviri dili"), target_, this));
  // Holds the status line and the display choice together, so refresh() can hide both at once when
  // no target is chosen.
  translationBlock_ = new QWidget(this);
  auto* tb = new QVBoxLayout(translationBlock_);
  tb->setContentsMargins(0, 0, 0, 0);
  tb->setSpacing(6);
  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(7);
  translationDot_ = new Dot(translationBlock_);
  translationText_ = label(QString(), 11, gfx::UiWeight::medium, true, translationBlock_);
  translationText_->setWordWrap(true);
  statusLine->addWidget(translationDot_, 0, Qt::AlignTop);
  statusLine->addWidget(translationText_, 1);
  tb->addLayout(statusLine);
  tb->addWidget(label(localized("Ekranda"), 11.5, gfx::UiWeight::medium, true, translationBlock_));
  show_ = new SegmentedPicker({localized("İkisi"), localized("Çeviri"), localized("Konuşma")}, translationBlock_);
  // The segment index is cast straight to the enum, and refresh() casts it back, so the labels
  // must stay in the enum's order. The look and alignment pickers work the same way.
  connect(show_, &SegmentedPicker::picked, this,
          [this](int i) { edit([i](CaptionBox& b) { b.show = static_cast<CaptionBox::Show>(i); }); });
  tb->addWidget(show_);
  body->addWidget(translationBlock_);
  // clang-format off
  body->addWidget(note(localized("Çeviri de bu bilgisayarda yapılır. Cümle bitince kesinleşir; uzun konuşmada kısa duraklamalarda ara çeviri gelir."), this));
  // clang-format on

  // Appearance; the title follows the interface language directly.
  column->addWidget(section(runningLanguage() == u"en"_s ? u"Appearance"_s : u"Görünüm"_s, body, this));
  look_ = new SegmentedPicker({title(CaptionBox::Look::box), title(CaptionBox::Look::clean),
                               title(CaptionBox::Look::highlight)},
                              this);
  connect(look_, &SegmentedPicker::picked, this,
          [this](int i) { edit([i](CaptionBox& b) { b.look = static_cast<CaptionBox::Look>(i); }); });
  body->addWidget(look_);
  size_ = new StudioSlider(localized("Yazı Boyu"), 24, 84, this);
  size_->setTint(Palette::ink.in(appearanceOf(this)));
  connect(size_, &StudioSlider::valueEdited, this, [this](double v) { edit([v](CaptionBox& b) { b.size = v; }); });
  body->addWidget(size_);
  background_ = new StudioSlider(localized("Zemin"), 0.2, 1.0, this);
  background_->setTint(Palette::ink.in(appearanceOf(this)));
  connect(background_, &StudioSlider::valueEdited, this,
          [this](double v) { edit([v](CaptionBox& b) { b.background = v; }); });
  body->addWidget(background_);
  accentRow_ = new QWidget(this);
  auto* accents = new QHBoxLayout(accentRow_);
  accents->setContentsMargins(0, 0, 0, 0);
  accents->setSpacing(6);
  accents->addWidget(label(localized("Vurgu rengi"), 11.5, gfx::UiWeight::medium, true, accentRow_));
  accents->addStretch(1);
  for (const QString& hex : kAccents) {
    auto* s = new Swatch(hex, [this](const QString& h) { edit([h](CaptionBox& b) { b.accent = h; }); }, accentRow_);
    accents->addWidget(s);
    swatches_.push_back(s);
  }
  body->addWidget(accentRow_);
  lines_ = new SegmentedPicker({u"1"_s, u"2"_s, u"3"_s}, this);
  // Segments count from 0 and lines from 1: segment 1 stores 2 lines, and refresh() subtracts the
  // 1 again.
  connect(lines_, &SegmentedPicker::picked, this, [this](int i) { edit([i](CaptionBox& b) { b.lines = i + 1; }); });
  body->addLayout(row(localized("Satır"), lines_, this));
  align_ = new SegmentedPicker({localized("Sol"), localized("Orta"), localized("Sağ")}, this);
  connect(align_, &SegmentedPicker::picked, this,
          [this](int i) { edit([i](CaptionBox& b) { b.align = static_cast<CaptionBox::Align>(i); }); });
  body->addLayout(row(localized("Yaslama"), align_, this));

  // The look's own parts, overridden field by field, right after the look is chosen.
  partStyleHolder_ = new QWidget(this);
  auto* partStyle = new QVBoxLayout(partStyleHolder_);
  partStyle->setContentsMargins(0, 0, 0, 0);
  // The empty holder fixes the section's place in the column; refresh() puts an editor into it and
  // swaps that editor when the look changes.
  column->addWidget(partStyleHolder_);

  // Timing.
  column->addWidget(section(localized("Zamanlama"), body, this));
  hold_ = new SegmentedPicker({localized("3 sn"), localized("5 sn"), localized("10 sn"), localized("Kalsın")}, this);
  connect(hold_, &SegmentedPicker::picked, this,
          [this](int i) { edit([i](CaptionBox& b) { b.hold = kHolds[size_t(i)]; }); });
  body->addLayout(row(localized("Sessizlikte"), hold_, this));
  // clang-format off
  body->addWidget(note(localized("Konuşma bu bilgisayarda tanınır; internet ve ücret gerekmez. Öğe seçiliyken örnek cümle akar, konuşunca gerçeği gelir."), this));
  // clang-format on
  column->addStretch(1);
  // The inspector column narrows to 270 points and never scrolls sideways:
  // beside a label, a picker gives up padding rather than push past the edge.
  for (SegmentedPicker* picker : findChildren<SegmentedPicker*>())
    picker->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  // The handlers above that call the controller do not refresh the panel themselves; this signal
  // brings such changes back into the controls.
  connect(&captions_, &Captions::changed, this, &CaptionLayerEditor::refresh);
  // A new size changes nothing but the button's text, so the menus are not rebuilt for it. The
  // wording must match the one in refresh().
  connect(&captions_, &Captions::speechModelSizeChanged, this, [this] {
    download_->setText(localized("Konuşma modelini indir (%1)").arg(captions_.speechModelDiskSize()));
  });
  // Has to stay last: refresh() uses the widgets without checking for null.
  refresh();
}

// Once QWidget's own destructor runs, this class's hideEvent() can no longer be reached, so a demo
// still running is stopped here.
CaptionLayerEditor::~CaptionLayerEditor() {
  if (shown_) demo_.stop();
}

void CaptionLayerEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt can send a show event to a panel already counted as shown. The flag pairs each start of the
  // demo with one stop, here, in hideEvent() and in the destructor.
  if (shown_) return;
  shown_ = true;
  demo_.start();
  (void)captions_.refreshTargetStatus();
}

void CaptionLayerEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!shown_) return;
  shown_ = false;
  demo_.stop();
}

// Reads the current box, changes it through the callback and writes the whole box back, so fields
// the callback leaves alone keep their latest values. Dragging the size to 40 sets box.size to 40,
// stores the box, and the refresh then shows "40 px". The callback runs before edit() returns, so
// it may capture by reference.
void CaptionLayerEditor::edit(const std::function<void(CaptionBox&)>& change) {
  // Drops the change while refresh() is setting controls, since a control reporting its new value
  // would otherwise write it back and start another refresh. It is also dropped when either half
  // of the binding is missing.
  if (filling_ || !binding_.get || !binding_.set) return;
  CaptionBox box = binding_.get();
  change(box);
  binding_.set(box);
  refresh();
}

void CaptionLayerEditor::refresh() {
  // Stays set until the last line, so an early return added in between would leave the panel
  // ignoring edits.
  filling_ = true;
  const Appearance a = appearanceOf(this);
  const CaptionBox box = binding_.get ? binding_.get() : CaptionBox{};

  const CaptionStatusLine s =
      captionStatusLine(captions_.state(), captions_.enabled(), captions_.sourceName(), captions_.downloadLine());
  statusText_->setText(s.text);
  paintText(statusText_, s.warning ? Palette::warning.in(a) : Palette::primary(a));
  static_cast<Dot*>(statusDot_)->setColor(dotColor(s.dot, a));
  progress_->setVisible(s.progress.has_value());
  if (s.progress) static_cast<Progress*>(progress_)->setFraction(*s.progress);
  // Shown only while listening and with a channel to measure; otherwise there is no level to draw.
  meter_->setVisible(captions_.state().is<Captions::State::Listening>() && captions_.pickChannel());
  enabled_->setChecked(captions_.enabled());

  microphone_->clear();
  microphone_->addItem(localized("Otomatik"), QString());
  // Row 0 is the automatic entry. With a source set, the index starts at -1 and stays there if
  // that microphone is not in the list, so the menu shows no choice rather than a false
  // "automatic". With two channels and the second one set, the result is 2.
  int chosen = captions_.sourceID() ? -1 : 0;
  for (AudioChannel* ch : captions_.captionChannels()) {
    microphone_->addItem(ch->name(), ch->id);
    if (captions_.sourceID() == ch->id) chosen = microphone_->count() - 1;
  }
  microphone_->setCurrentIndex(chosen);
  int spokenIndex = -1;
  for (int i = 0; i < Captions::spokenLanguages().size(); ++i)
    if (Captions::spokenLanguages()[i].id == captions_.language()) spokenIndex = i;
  // Only the titles are rewritten, because languageTitle() may answer differently as the
  // controller's state changes. The second bound keeps the loop within the rows the menu has.
  for (int i = 0; i < Captions::spokenLanguages().size() && i < spoken_->count(); ++i)
    spoken_->setItemText(i, captions_.languageTitle(Captions::spokenLanguages()[i]));
  spoken_->setCurrentIndex(spokenIndex);
  // "Detect" is no language of its own: the lists name only languages.
  QStringList heard;
  for (const CaptionLanguage& l : captions_.heardLanguages())
    if (l.id != Captions::detectLanguage()) heard << l.title;
  // Checked against the full list, including the detect entry that the names above leave out, so
  // choosing detection is not reported as unheard when the list contains it.
  bool chosenHeard = false;
  for (const CaptionLanguage& l : captions_.heardLanguages()) chosenHeard = chosenHeard || l.id == captions_.language();
  QStringList later;
  bool chosenLater = false;
  // Languages that become available with the speech model. A chosen language found here counts as
  // supported too, so it brings no warning.
  for (const CaptionLanguage& l : captions_.downloadableLanguages()) {
    if (l.id != Captions::detectLanguage()) later << l.title;
    chosenLater = chosenLater || l.id == captions_.language();
  }
  // Three cases: nothing is heard at all, the chosen language is heard now or after the download,
  // or it is in neither list. For a language that is merely downloadable, the ordinary text
  // appears and the line added below names it.
  QString heardText = heard.isEmpty() ? localized("Bu bilgisayarda hiçbir dil için konuşma tanıma yok.")
                      : chosenHeard || chosenLater
                          ? localized("Bu bilgisayarda duyulan diller: %1").arg(heard.join(u", "_s))
                          : localized("Bu dil bu bilgisayarda duyulmaz; duyulan diller: %1").arg(heard.join(u", "_s));
  if (!later.isEmpty())
    heardText += u"\n"_s + localized("Konuşma modeli inince duyulanlar: %1").arg(later.join(u", "_s));
  // The system's recogniser stands in only where the speech model was said no to or cannot be had, and says which.
  const bool standIn = captions_.standIn(captions_.language());
  if (standIn) heardText += u"\n"_s + captions_.standInReason();
  if (captions_.whisperReady()) heardText += u"\n"_s + localized("Canlı model: %@", captions_.liveModelReason());
  heard_->setText(heardText);
  // Its lines change with the models: the height reserved at creation was for none.
  reserveHeight(heard_);
  paintText(heard_, chosenHeard || chosenLater ? Palette::secondary(a) : Palette::warning.in(a));
  download_->setText(localized("Konuşma modelini indir (%1)").arg(captions_.speechModelDiskSize()));
  // Offered when the download would add languages or replace the system recogniser standing in for
  // the chosen one, and hidden while the speech model is running.
  download_->setVisible((!later.isEmpty() || standIn) && !captions_.speechModelRunning());

  target_->clear();
  int targetIndex = -1;
  for (const CaptionMenuEntry& e : translationMenu(captions_.language(), captions_.translateTo(), captions_.targetStatus(),
                                                   captions_.targetPackages(), captions_.targetReasons())) {
    target_->addItem(e.title, e.code);
    // Shown, to say why, but not choosable.
    if (!e.offered)
      if (auto* items = qobject_cast<QStandardItemModel*>(target_->model())) items->item(target_->count() - 1)->setEnabled(false);
    // Taken before the separator goes in, because a separator occupies a row of its own: off is
    // row 0, the separator row 1 and the first target row 2. An empty translateTo() matches the
    // off entry.
    if (e.code == captions_.translateTo()) targetIndex = target_->count() - 1;
    if (e.code.isEmpty()) target_->insertSeparator(target_->count());
  }
  target_->setCurrentIndex(targetIndex);
  translationBlock_->setVisible(!captions_.translateTo().isEmpty());
  const CaptionStatusLine t = translationStatusLine(captions_.translation());
  translationText_->setText(t.text);
  paintText(translationText_, t.warning ? Palette::warning.in(a) : Palette::secondary(a));
  static_cast<Dot*>(translationDot_)->setColor(dotColor(t.dot, a));
  show_->setSelection(int(box.show));

  look_->setSelection(int(box.look));
  // The section is made for one look; another look gets a fresh one with its own rows.
  if (!partStyle_ || partStyleLook_ != box.look) {
    // Deletion waits for the event loop, so an editor whose own callback led to this refresh is
    // not destroyed while still running.
    if (partStyle_) partStyle_->deleteLater();
    partStyleLook_ = box.look;
    ValueBinding<std::optional<PartStyle>> style;
    style.get = [this] { return binding_.get().style; };
    // Style changes take the same path as the panel's other box edits. The refresh that follows
    // finds the look unchanged and refreshes the existing editor instead of replacing it.
    style.set = [this](const std::optional<PartStyle>& s) { edit([&s](CaptionBox& b) { b.style = s; }); };
    // The part styles' choices live in the store the captions keep theirs in.
    partStyle_ =
        new PartStyleEditor(box.look, std::move(style), captions_.speechModel().defaults(), sw_, partStyleHolder_);
    partStyleHolder_->layout()->addWidget(partStyle_);
  } else {
    partStyle_->refresh();
  }
  size_->setValue(box.size);
  size_->setValueText(QString::asprintf("%.0f px", box.size));
  // The background slider belongs to the box look and the accent row to the highlight look. Hiding
  // them leaves the stored values alone, so they return with the look.
  background_->setVisible(box.look == CaptionBox::Look::box);
  background_->setValue(box.background);
  background_->setValueText(localized("%%%.0f", box.background * 100));
  accentRow_->setVisible(box.look == CaptionBox::Look::highlight);
  for (size_t i = 0; i < swatches_.size(); ++i) static_cast<Swatch*>(swatches_[i])->setChosen(box.accent == kAccents[int(i)]);
  // A line count outside 1 to 3 selects no segment instead of showing a wrong one.
  lines_->setSelection(box.lines >= 1 && box.lines <= 3 ? int(box.lines - 1) : -1);
  align_->setSelection(int(box.align));
  // Looks the stored time up in the picker's own table: 10 gives segment 2, while a value not in
  // the table, such as 4, leaves the picker without a selection.
  const auto hold = std::find(kHolds.begin(), kHolds.end(), box.hold);
  hold_->setSelection(hold == kHolds.end() ? -1 : int(hold - kHolds.begin()));
  filling_ = false;
}

}  // namespace pellavo

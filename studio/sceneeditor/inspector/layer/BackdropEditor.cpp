/*
 * Builds the inspector section that chooses how a layer's background is treated, with the matte
 * settings under it when the mode is not keep. BackdropEditor::build() creates the widgets and
 * registers a callback that puts the layer's current values into them; user changes go back
 * through the layer binding. PlateRow and MatteStatusLine show state held by the EditorMatte
 * rather than the layer, so they poll it by timer while visible. All three widgets keep the
 * EditorMatte by reference, so it must outlive them.
 */
#include "studio/sceneeditor/inspector/layer/BackdropEditor.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The equal stretch of 1 shares the width among the chips. They are created without a parent and
// come to belong to the row through its layout.
QWidget* chipRow(std::initializer_list<ChipButton*> chips) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  for (ChipButton* chip : chips) layout->addWidget(chip, 1);
  return row;
}

// Clamps at both ends: 0 and below give fast, 1 gives balanced, 2 and above give best.
MatteLevel levelOf(int level) {
  return level <= 0 ? MatteLevel::fast : level == 1 ? MatteLevel::balanced : MatteLevel::best;
}

}  // namespace

// ---- PlateRow

PlateRow::PlateRow(QString source, ValueBinding<bool> use, EditorMatte& matte, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), use_(std::move(use)), matte_(matte) {
  setObjectName(QStringLiteral("plateRow"));
  plainColumn(this, 6)->addWidget(new TintLabel(localized("Arka plan referansı"), 11, TintLabel::secondary(), nullptr, gfx::UiWeight::medium));
  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, &PlateRow::poll);
  // Builds a first body before the row is shown; the timer itself runs only between showEvent()
  // and hideEvent().
  poll();
}

void PlateRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Polls at once, because the plate may have changed while the timer was stopped and the first
  // tick comes only after 250 ms.
  poll();
  timer_.start();
}

void PlateRow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void PlateRow::poll() {
  const EditorMatte::Plate now = matte_.plate(source_);
  // An unchanged plate keeps its widgets, so a tick does not replace a chip in the middle of a
  // press. built_ forces the first build even when the first plate equals the initial shown_.
  if (built_ && now == shown_) return;
  shown_ = now;
  built_ = true;
  rebuild();
}

void PlateRow::rebuild() {
  if (body_) {
    // deleteLater() leaves the old body alive until the event loop runs again, so it is hidden now
    // to keep it from showing beside the new one.
    body_->hide();
    body_->deleteLater();
  }
  // The switch belongs to the old body and only the ready case makes a new one; null tells
  // BackdropEditor's refresh callback that there is none to set.
  use_switch_ = nullptr;
  body_ = new QWidget(this);
  auto* column = plainColumn(body_, 6);
  const QString source = source_;
  EditorMatte* matte = &matte_;
  // A factory, since both the ready and the moved case need this chip and each body owns its own.
  // The click only starts the learning; the new state appears when poll() next sees it.
  auto learnAgain = [this, source, matte] {
    auto* chip = new ChipButton(gfx::symbol("arrow.clockwise"), localized("Yeniden öğren"));
    connect(chip, &QAbstractButton::clicked, this, [source, matte] { matte->learn(source); });
    return chip;
  };
  switch (shown_.kind) {
    case EditorMatte::Plate::Kind::none: {
      auto* chip = new ChipButton(gfx::symbol("camera.metering.matrix"), localized("Arka planı öğren"));
      connect(chip, &QAbstractButton::clicked, this, [source, matte] { matte->learn(source); });
      column->addWidget(chip);
      column->addWidget(noteLabel(
          localized("Sabit kamerada kenarları yeşil perdeye yaklaştırır. Düğmeye bas, 3 saniye içinde kadrajdan çık."),
          10.5));
      break;
    }
    case EditorMatte::Plate::Kind::countdown: {
      auto* row = new QWidget;
      row->setFixedHeight(30);
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      auto* digits = new TintLabel(QString::number(shown_.seconds), 22, TintLabel::full(), nullptr, gfx::UiWeight::semibold);
      layout->addWidget(digits);
      layout->addWidget(new TintLabel(localized("Kadrajdan çık…"), 12, TintLabel::full()));
      layout->addStretch(1);
      column->addWidget(row);
      break;
    }
    case EditorMatte::Plate::Kind::capturing: {
      auto* bar = new QProgressBar;
      bar->setRange(0, 1000);
      // The share is held within 0 to 1 and shown in thousandths: 0.4567 becomes 457, and 1.2
      // fills the bar at 1000.
      bar->setValue(int(std::lround(std::clamp(shown_.share, 0.0, 1.0) * 1000)));
      bar->setTextVisible(false);
      bar->setFixedHeight(6);
      column->addWidget(bar);
      column->addWidget(noteLabel(localized("Boş oda öğreniliyor; kamerayı oynatma."), 10.5));
      break;
    }
    case EditorMatte::Plate::Kind::ready: {
      use_switch_ = new SwitchRow(localized("Referansı kullan"));
      // Set before the connection is made, so the initial state triggers no write.
      use_switch_->setChecked(use_.get());
      connect(use_switch_, &QAbstractButton::toggled, this, [this](bool on) {
        // BackdropEditor's refresh callback also calls setChecked(), which emits toggled; the
        // comparison stops that from writing the same value back.
        if (use_.get() != on) use_.set(on);
      });
      column->addWidget(switchWithNote(use_switch_, localized("Öğrenildi: %@", relativeTime(shown_.date, QDateTime::currentDateTime()))));
      auto* forget = new ChipButton(gfx::symbol("trash"), localized("Sil"));
      connect(forget, &QAbstractButton::clicked, this, [source, matte] { matte->forget(source); });
      column->addWidget(chipRow({learnAgain(), forget}));
      break;
    }
    case EditorMatte::Plate::Kind::moved: {
      column->addWidget(warningNote(localized(
          "Kamera oynamış; referans şu an kullanılmıyor. Yeniden öğret ya da kamerayı eski yerine al.")));
      auto* trust = new ChipButton(gfx::symbol("checkmark"), localized("Yine de kullan"));
      connect(trust, &QAbstractButton::clicked, this, [source, matte] { matte->trustAgain(source); });
      column->addWidget(chipRow({learnAgain(), trust}));
      break;
    }
  }
  // The cast relies on the constructor having given this widget a QVBoxLayout. Adding at the end
  // keeps the body below the heading.
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

// ---- MatteStatusLine

MatteStatusLine::MatteStatusLine(QString source, MatteSettings::Quality wanted, EditorMatte& matte, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), wanted_(wanted), matte_(matte) {
  setObjectName(QStringLiteral("matteStatusLine"));
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &MatteStatusLine::poll);
  // The fixed vertical policy makes sizeHint() decide the height, so a line without text takes up
  // none.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  poll();
}

void MatteStatusLine::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  poll();
  timer_.start();
}

void MatteStatusLine::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void MatteStatusLine::poll() {
  const std::optional<EditorMatte::Status> status = matte_.status(source_);
  QString text;
  bool degraded = false;
  if (status) {
    degraded = matteDegraded(wanted_, levelOf(status->level));
    // The wanted quality is fixed at construction, so text and colour compare the level in use
    // with that value; another quality needs a new status line.
    text = matteStatusText(wanted_, levelOf(status->level), status->ms);
  }
  if (text == text_ && degraded == degraded_) return;
  text_ = text;
  degraded_ = degraded;
  // The hint switches between zero and two text lines as a status comes or goes, so the layout has
  // to ask for it again; update() alone would repaint at the old size.
  updateGeometry();
  update();
}

QSize MatteStatusLine::sizeHint() const {
  if (text_.isEmpty()) return {0, 0};
  // Reserves two lines whatever the text's length, so the height stays put when the wording
  // changes. A line height of 13.2 gives ceil(28.4) = 29.
  return {200, int(std::ceil(QFontMetricsF(gfx::uiFont(10.5)).height() * 2 + 2))};
}

void MatteStatusLine::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QColor dot = degraded_ ? Palette::warning.in(a) : Palette::success.in(a);
  const QFont font = gfx::uiFont(10.5);
  const double lineH = QFontMetricsF(font).height();
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  // Centres the 6-point dot on the first text line, not on the whole widget: a line height of 14
  // puts it from 4 to 10. The text starts at 11, 5 to its right.
  p.drawEllipse(QRectF(0, lineH / 2 - 3, 6, 6));
  p.setFont(font);
  p.setPen(degraded_ ? Palette::warning.in(a) : Palette::secondary(a));
  p.drawText(QRectF(11, 0, width() - 11, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
}

// ---- BackdropEditor

BackdropEditor::BackdropEditor(ValueBinding<Layer> layer, Modes modes, Qualities qualities, EditorMatte& matte,
                               QWidget* parent)
    : LayerSectionView(std::move(layer), parent),
      modes_(std::move(modes)),
      qualities_(std::move(qualities)),
      matte_(matte) {
  setObjectName(QStringLiteral("backdropEditor"));
  // Comes last because build() and its helpers read modes_, qualities_ and matte_, which are not
  // yet set while the base constructor runs.
  refresh();
}

QString BackdropEditor::currentTitle(const Layer& layer) const {
  // The title follows the effective mode, which need not be the value stored in layer.backdrop. A
  // mode missing from modes_ falls back to the fixed title below.
  const Layer::Backdrop mode = effectiveBackdrop(layer);
  for (const auto& [m, title] : modes_)
    if (m == mode) return title;
  return localized("Olduğu gibi");
}

void BackdropEditor::chooseMode(const QString& title) {
  for (const auto& [mode, text] : modes_)
    if (text == title) {
      // A plain local is captured because a lambda cannot capture a structured binding before
      // C++20.
      const Layer::Backdrop chosen = mode;
      edit([&](Layer& l) { l.backdrop = chosen; });
      return;
    }
  // A title that is not in modes_ clears the stored choice instead of setting a mode.
  edit([](Layer& l) { l.backdrop.reset(); });
}

// Reads the layer's settings anew on every get and stores the whole MatteSettings on every set.
// The lambdas hold this editor, so copies of the binding must not be used after it is gone.
ValueBinding<MatteSettings> BackdropEditor::matteBinding() const {
  return {[this] { return layer().get().matteSettings(); },
          [this](const MatteSettings& m) { edit([&](Layer& l) { l.matte = m; }); }};
}

// Joins the three values that build() fixes into its widgets: the mode decides which controls
// exist, and the source id and quality are handed to the plate row and status line by value. A
// change to any of them therefore needs new widgets, not just new values.
QString BackdropEditor::shapeKey(const Layer& layer) const {
  const auto* source = layer.kind.as<LayerKind::Source>();
  return QStringLiteral("%1|%2|%3")
      .arg(int(effectiveBackdrop(layer)))
      .arg(source ? source->id : QString())
      .arg(int(layer.matteSettings().quality));
}

SwitchRow* BackdropEditor::option(const QString& field) const {
  for (const auto& [name, row] : options_)
    if (name == field) return row;
  // Null is a normal result: in keep mode no option row exists, and the two rows marked onlyRemove
  // exist only in remove mode.
  return nullptr;
}

void BackdropEditor::build(QVBoxLayout* column, const Layer& layer) {
  // Forgets the widgets of an earlier build first. In keep mode none of these are made again, and
  // the refresh callback tests the pointers before it uses them.
  options_.clear();
  quality_ = nullptr;
  desk_ = nullptr;
  plate_ = nullptr;
  status_ = nullptr;
  settings_ = nullptr;
  note_.clear();
  auto* body = new QWidget;
  auto* inner = plainColumn(body, 12);
  QStringList titles;
  for (const auto& [mode, title] : modes_) titles << title;
  tabs_ = new SegmentedTabs(titles, currentTitle(layer), [this](const QString& title) { chooseMode(title); });
  inner->addWidget(tabs_);
  const Layer::Backdrop mode = effectiveBackdrop(layer);
  if (mode != Layer::Backdrop::keep) {
    // The dereference requires that a layer whose effective backdrop is not keep has a source id.
    const QString source = *layer.sourceID();
    const MatteSettings settings = layer.matteSettings();
    const ValueBinding<MatteSettings> matte = matteBinding();
    settings_ = new QWidget;
    auto* box = plainColumn(settings_, 12);
    box->addWidget(noteLabel(
        mode == Layer::Backdrop::remove
            ? localized("Kişi arka planından ayrılır; arkanda görünümün arka planı görünür (hareketli arka planlar "
                        "dahil). Yeşil perde gerekmez.")
            : localized("Kişi net kalır, arkası portre modundaki gibi flu olur."),
        11));
    auto* quality = new QWidget;
    auto* qcol = plainColumn(quality, 6);
    qcol->addWidget(
        new TintLabel(localized("Kenar kalitesi"), 11, TintLabel::secondary(), nullptr, gfx::UiWeight::medium));
    // Without the model there are no quality tabs and no status line, so both pointers stay null;
    // the plate row and the options are still built.
    if (matte_.modelAvailable()) {
      QStringList qt;
      QString selected;
      for (const auto& [q, title] : qualities_) {
        qt << title;
        if (q == settings.quality) selected = title;
      }
      quality_ = new SegmentedTabs(qt, selected, [this, matte](const QString& title) {
        for (const auto& [q, text] : qualities_)
          if (text == title) {
            const MatteSettings::Quality chosen = q;
            matte.edit([&](MatteSettings& m) { m.quality = chosen; });
          }
      });
      qcol->addWidget(quality_);
      note_ = localized("Otomatik, yayın akıcı kaldıkça en iyi kaliteyi kullanır; yetişmezse hızlı moda iner.");
      qcol->addWidget(noteLabel(note_, 10.5));
      status_ = new MatteStatusLine(source, settings.quality, matte_);
      qcol->addWidget(status_);
    } else {
      note_ = localized("Kişi ayırma modeli bulunamadı; hızlı mod kullanılır.");
      qcol->addWidget(warningNote(note_));
    }
    box->addWidget(quality);
    // Narrows the matte binding to the single usePlate flag, so the row can switch it without
    // touching the other settings.
    plate_ = new PlateRow(source,
                          {[matte] { return matte.get().usePlate; },
                           [matte](const bool& on) { matte.edit([&](MatteSettings& m) { m.usePlate = on; }); }},
                          matte_);
    box->addWidget(plate_);
    struct Option {
      const char* field;
      QString title;
      QString note;
      bool MatteSettings::*member;
      bool onlyRemove;
    };
    const Option rows[] = {
        {"keepObjects", localized("Elde tutulanları koru"),
         localized("Mikrofon, fincan ya da kitap gibi elinde tuttukların silinmez."), &MatteSettings::keepObjects, false},
        {"mainOnly", localized("Yalnız ana kişi"), localized("Kadrajdaki diğer kişiler de arka plan sayılır."),
         &MatteSettings::mainOnly, false},
        {"matchLight", localized("Işığı sahneye uydur"), localized("Rengin ve parlaklığın arka plana hafifçe uyar."),
         &MatteSettings::matchLight, true},
        {"matchGrain", localized("Greni eşle"),
         localized("Kamera görüntüsü kumluysa sahneye de aynı ince gren eklenir; yapıştırılmış durmazsın."),
         &MatteSettings::matchGrain, true},
    };
    for (const Option& o : rows) {
      if (o.onlyRemove && mode != Layer::Backdrop::remove) continue;
      auto* row = new SwitchRow(o.title);
      // Copied out because o refers to the local array, which is gone by the time the switch is
      // toggled.
      bool MatteSettings::*member = o.member;
      connect(row, &QAbstractButton::toggled, this, [matte, member](bool on) {
        // The refresh callback's setChecked() also emits toggled, and this comparison keeps a
        // refresh from turning into a write.
        if (matte.get().*member != on) matte.edit([&](MatteSettings& m) { m.*member = on; });
      });
      options_.emplace_back(QString::fromLatin1(o.field), row);
      box->addWidget(switchWithNote(row, o.note));
    }
    desk_ = inkSlider(localized("Masayı koru"), 0, 0.45);
    desk_->setDefaultValue(0);
    connect(desk_, &StudioSlider::valueEdited, this,
            [matte](double v) { matte.edit([&](MatteSettings& m) { m.desk = v; }); });
    box->addWidget(desk_);
    if (mode == Layer::Backdrop::remove)
      box->addWidget(noteLabel(localized("İpucu: Bir yazıyı Öğeler listesinde kameranın altına taşırsan yazı "
                                           "senin arkanda, arka planın önünde durur."),
                                         11));
    inner->addWidget(settings_);
  }
  column->addWidget(new PanelSection(localized("Arka Plan"), body));
  // Updates the values in place without creating widgets. The quality tabs are left out here: they
  // get their selection in build().
  onRefresh([this](const Layer& l) {
    tabs_->setSelected(currentTitle(l));
    const MatteSettings m = l.matteSettings();
    const bool MatteSettings::*members[] = {&MatteSettings::keepObjects, &MatteSettings::mainOnly,
                                            &MatteSettings::matchLight, &MatteSettings::matchGrain};
    // Each name must stand at the same index as its member above and match the field name given in
    // build(); a name that differs would make option() return null and leave that row without
    // updates.
    const char* names[] = {"keepObjects", "mainOnly", "matchLight", "matchGrain"};
    for (int i = 0; i < 4; ++i)
      if (SwitchRow* row = option(QString::fromLatin1(names[i]))) {
        row->setChecked(m.*members[i]);
      }
    if (desk_) {
      desk_->setValue(m.desk);
      desk_->setValueText(deskText(m.desk));
    }
    // The plate row has a switch only while its plate is ready; when the row rebuilds later, it
    // reads the flag through its own binding.
    if (plate_ && plate_->useSwitch()) {
      plate_->useSwitch()->setChecked(m.usePlate);
    }
  });
}

}  // namespace pellavo

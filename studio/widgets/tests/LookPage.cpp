/*
 * Builds one tall page of captioned rows in which the studio's widgets stand in fixed states, so
 * that a picture of it shows the look in one appearance. The constructor sets the appearance and
 * the grid, then makes the widgets section by section and hands each group to addSection, which
 * puts it in the next grid row. Colours, marks and symbols that are not widgets are drawn by
 * Canvas, which runs a stored function at each repaint. Widgets are made without a parent and get
 * one when a layout or a setParent call takes them in.
 */
#include "studio/widgets/tests/LookPage.h"
#include "studio/widgets/tests/LookPageCompleted.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandLogo.h"
#include "studio/widgets/BrandMark.h"
#include "studio/widgets/CameraSwitch.h"
#include "studio/widgets/CardSurface.h"
#include "studio/widgets/EditorBar.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/OnAirPill.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelGear.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/PulsingDot.h"
#include "studio/widgets/ResolutionPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StagePinButton.h"
#include "studio/widgets/WhisperWave.h"
#include "studio/widgets/TintLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace pellavo::test {

// The function is kept for the widget's whole life and runs again at each repaint, so it must own
// what it captures; references to a caller's locals would dangle.
Canvas::Canvas(QSize size, std::function<void(QPainter&, QWidget*)> paint) : paint_(std::move(paint)) {
  setFixedSize(size);
}

// The widget itself is passed along, so the function can look up the appearance while painting
// instead of fixing it when the canvas is made.
void Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paint_(p, this);
}

// The layout makes the box the parent of the widgets, so they are deleted with it. The stretch at
// the end takes the spare width and keeps them packed to the left at their own sizes.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return box;
}

// Unlike row(), this has no stretch at the end; left alignment keeps each widget at its own width
// instead of widening it to the column.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignLeft);
  return box;
}

namespace {


QWidget* swatches() {
  // Some palette entries depend on the appearance and others are plain calls; wrapping both in a
  // function lets one loop paint them.
  struct Swatch { const char* name; std::function<QColor(Appearance)> color; };
  const std::vector<Swatch> entries = {
      {"window", [](Appearance a) { return Palette::window.in(a); }},
      {"track", [](Appearance a) { return Palette::track.in(a); }},
      {"hairline", [](Appearance a) { return Palette::hairline.in(a); }},
      {"raised", [](Appearance a) { return Palette::raised.in(a); }},
      {"ink", [](Appearance a) { return Palette::ink.in(a); }},
      {"inkInverse", [](Appearance a) { return Palette::inkInverse.in(a); }},
      {"success", [](Appearance a) { return Palette::success.in(a); }},
      {"warning", [](Appearance a) { return Palette::warning.in(a); }},
      {"live", [](Appearance) { return Palette::live(); }},
      {"on", [](Appearance) { return Palette::on(); }},
  };
  // Ten entries at a pitch of 74 give a canvas 740 wide. The list is captured by copy, because the
  // local one is gone before the first paint.
  return new Canvas(QSize(static_cast<int>(entries.size()) * 74, 54), [entries](QPainter& p, QWidget* w) {
    const Appearance a = appearanceOf(w);
    p.setFont(gfx::uiFont(10, gfx::UiWeight::medium));
    for (size_t i = 0; i < entries.size(); ++i) {
      // The half pixel puts the one-pixel outline on whole pixels, so it stays sharp. Entry 2 runs
      // from 148.5 to 212.5, which leaves 10 before the next box at 222.5.
      const QRectF box(i * 74 + 0.5, 0.5, 64, 32);
      p.setPen(QPen(Palette::primary(a, 0.2), 1));
      p.setBrush(entries[i].color(a));
      p.drawRoundedRect(box, 6, 6);
      p.setPen(Palette::secondary(a));
      p.drawText(QRectF(box.left(), 36, 72, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(entries[i].name));
    }
  });
}

QWidget* studioMarks() {
  return new Canvas(QSize(230, 64), [](QPainter& p, QWidget* w) {
    const QColor ink = Palette::ink.of(w);
    const double progress[] = {1.0, 0.55, 0.15};
    for (int i = 0; i < 3; ++i) {
      const QRectF box(i * 78, 0, 64, 64);
      // The scale is the smaller of the two fits, so the mark stays inside its box: for 64 by 64
      // that is min(47.8, 32) = 32, and the height decides.
      const double s = std::min(box.width() / 1.34, box.height() / 2);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPath(markArcPoints(false, 40, box.center(), s, progress[i]));
      // The second arc is complete in the first mark and at zero progress in the other two, while
      // the first arc goes through 1.0, 0.55 and 0.15.
      p.drawPath(markArcPoints(true, 40, box.center(), s, i == 0 ? 1.0 : 0.0));
    }
  });
}

QWidget* symbolStrip() {
  // Rows of a fixed count, so that the page stays readable however many symbols there are.
  constexpr int kPerRow = 24;
  const QStringList names = gfx::symbolNames();
  // Rounds up, so a last row that is not full still gets its height: 24 names give 47 / 24 = 1 row
  // and 25 give 48 / 24 = 2. The name at index 24 is then drawn at x 2, y 28.
  const int rows = int((names.size() + kPerRow - 1) / kPerRow);
  return new Canvas(QSize(kPerRow * 30, rows * 26), [names](QPainter& p, QWidget* w) {
    for (int i = 0; i < names.size(); ++i)
      gfx::drawSymbol(p, QRectF((i % kPerRow) * 30 + 2, (i / kPerRow) * 26 + 2, 18, 18), names[i],
                      Palette::primary(appearanceOf(w)), gfx::UiWeight::semibold);
  });
}

}  // namespace

LookPage::LookPage(Appearance appearance) {
  setWindowAppearance(this, appearance);
  setAutoFillBackground(true);
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(20, 16, 20, 16);
  grid_->setHorizontalSpacing(16);
  grid_->setVerticalSpacing(12);
  // Spare width goes to the content column; the captions keep their fixed 170.
  grid_->setColumnStretch(1, 1);

  addSection(QStringLiteral("Palette"), swatches());
  // This calls back into addSection on a page still under construction, so the grid must exist by
  // now. Its rows land between the palette and the header buttons.
  addCompletedLookSections(*this);

  auto* headerButtons = row({new HeaderButton(QStringLiteral("Yeni sahne"), gfx::symbol("gearshape.fill"), true),
                             new HeaderButton(QStringLiteral("Düzenle"), {}, false),
                             new HeaderButton(QStringLiteral("Ses"), gfx::symbol("waveform"), false)});
  addSection(QStringLiteral("HeaderButton"), headerButtons);

  auto* camerasOn = new CameraSwitch;
  auto* camerasOff = new CameraSwitch;
  camerasOff->setCamerasOff(true);
  auto* pinOn = new StagePinButton(true);
  auto* pinOff = new StagePinButton(false);
  // A coloured strip for the two pin buttons to lie on. They are placed by hand as its children,
  // since the canvas has no layout.
  auto* pinBackdrop = new Canvas(QSize(80, 34), [](QPainter& p, QWidget*) {
    QLinearGradient g(0, 0, 80, 0);
    g.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
    g.setColorAt(1, QColor(0xC0, 0x7A, 0x3A));
    p.fillRect(QRect(0, 0, 80, 34), g);
  });
  pinOn->setParent(pinBackdrop);
  pinOn->move(8, 4);
  pinOff->setParent(pinBackdrop);
  pinOff->move(44, 4);
  addSection(QStringLiteral("CameraSwitch, OnAirPill, StagePinButton"),
             row({camerasOn, camerasOff, new OnAirPill, pinBackdrop}));

  auto* card = new CardSurface(13);
  auto* cardBody = new QWidget;
  auto* cardLayout = new QVBoxLayout(cardBody);
  cardLayout->setContentsMargins(0, 0, 0, 8);
  cardLayout->setSpacing(0);
  cardLayout->addWidget(new PanelHeader(QStringLiteral("İZLEYİCİ sohbeti"), QStringLiteral("3 kaynak"),
                                        new PanelGear(QStringLiteral("Sohbet ayarları"))));
  cardLayout->addWidget(new Hairline);
  auto* body = new QLabel(QStringLiteral("Kart içeriği"));
  body->setContentsMargins(12, 8, 12, 0);
  cardLayout->addWidget(body);
  card->setContent(cardBody);
  card->setFixedSize(300, 84);
  // Static because the handle keeps both functions after the constructor returns. It is one value
  // for the process, so a second page starts with whatever width the first one left.
  static double panelWidth = 320;
  auto* handle = new PanelResizeHandle([] { return panelWidth; }, [](double w) { panelWidth = w; }, 300, 460, 320, 1);
  handle->setFixedHeight(84);
  // The event can live on the stack, since sendEvent delivers it before it returns.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(handle, &enter);  // shows the hover line
  addSection(QStringLiteral("CardSurface, PanelHeader, PanelGear, Hairline, PanelResizeHandle"), row({card, handle}));

  auto* disabled = new SolidButton(QStringLiteral("Onar"), ControlSize::regular);
  disabled->setEnabled(false);
  addSection(QStringLiteral("SolidButton"),
             row({new SolidButton(QStringLiteral("Kur"), ControlSize::small),
                  new SolidButton(QStringLiteral("Kur"), ControlSize::regular),
                  new SolidButton(QStringLiteral("Kur"), ControlSize::large),
                  new SolidButton(QStringLiteral("Kur"), ControlSize::extraLarge), disabled}));

  // The dots are children of a plain widget with a fixed size and no layout; their centres are 30
  // apart at the same height. The third is made with false where the others have true.
  auto* dots = new QWidget;
  dots->setFixedSize(120, 30);
  const double size = 8;
  auto* live = new PulsingDot(Palette::live(), size, true, dots);
  live->centerOn(QPointF(15, 15));
  auto* on = new PulsingDot(AdaptiveColor{Palette::success}, size, true, dots);
  on->centerOn(QPointF(45, 15));
  auto* still = new PulsingDot(Palette::warning, size, false, dots);
  still->centerOn(QPointF(75, 15));
  auto* ring = new SpinRing(Palette::ink);
  ring->setFixedSize(16, 16);
  auto* bigRing = new SpinRing(Palette::success);
  bigRing->setFixedSize(28, 28);
  addSection(QStringLiteral("PulsingDot, SpinRing"), row({dots, ring, bigRing}));

  auto* activeWave = new WhisperWave(Palette::ink, true);
  activeWave->setFixedSize(380, 44);
  auto* restingWave = new WhisperWave(Palette::success, false);
  restingWave->setFixedSize(240, 44);
  addSection(QStringLiteral("WhisperWave"), row({activeWave, restingWave}, 20));

  // The ink-coloured logos get a colour worked out here for the page's appearance, so a later
  // change of appearance would not reach them, unlike the marks at the end of the row, which look
  // it up as they paint.
  auto* logos = row({new BrandLogo(QStringLiteral("youtube"), 28), new BrandLogo(QStringLiteral("twitch"), 28),
                     new BrandLogo(QStringLiteral("kick"), 28), new BrandLogo(QStringLiteral("x"), 28),
                     new BrandLogo(QStringLiteral("youtube"), 28, Palette::ink.in(appearance)),
                     new BrandLogo(QStringLiteral("twitch"), 28, Palette::ink.in(appearance)),
                     new BrandLogo(QStringLiteral("nope"), 28), studioMarks()},
                    14);
  addSection(QStringLiteral("BrandLogo, studio mark"), logos);

  auto* picker = new ResolutionPicker(1);
  picker->setFixedWidth(380);
  addSection(QStringLiteral("ResolutionPicker"), picker);

  auto* bar = new EditorBar;
  bar->setFixedWidth(560);
  addSection(QStringLiteral("EditorBar"), bar);

  // No style is set on these widgets here, so they show what the application's style makes of Qt's
  // own controls.
  auto* field = new QLineEdit(QStringLiteral("rtmp://127.0.0.1/live"));
  field->setFixedWidth(180);
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("1080p"), QStringLiteral("2K")});
  // The range is left at Qt's default of 0 to 99, so 60 puts the handle a little past the middle.
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setValue(60);
  slider->setFixedWidth(120);
  auto* check = new QCheckBox(QStringLiteral("Otomatik"));
  check->setChecked(true);
  addSection(QStringLiteral("Stock widgets, symbols"),
             row({field, combo, slider, new QPushButton(QStringLiteral("Tamam")), check, symbolStrip()}));
}

// The caption is captured by value because it is painted long after this call. Adding both widgets
// to the grid makes the page their parent. A caption wraps inside 170 by 44, and text beyond that
// height is cut off.
void LookPage::addSection(const QString& caption, QWidget* content) {
  auto* label = new Canvas(QSize(170, 44), [caption](QPainter& p, QWidget* w) {
    p.setFont(gfx::uiFont(10.5, gfx::UiWeight::medium));
    p.setPen(secondaryTone(w));
    p.drawText(QRectF(0, 0, 170, 44), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
  });
  grid_->addWidget(label, rows_, 0, Qt::AlignTop);
  grid_->addWidget(content, rows_, 1, Qt::AlignLeft | Qt::AlignVCenter);
  // Counts up once per section, so the order of the calls is the order on the page and no two
  // sections share a row.
  ++rows_;
}

// Covers the whole page with the window colour before the children paint over it, so the
// background does not depend on the widget's palette.
void LookPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.of(this));
}

}  // namespace pellavo::test

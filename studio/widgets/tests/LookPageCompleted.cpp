/*
 * Adds the second group of sections to a page that is already being built: more palette entries,
 * cards, chips, sliders, switches, camera guides and stock Qt controls. Small helpers make each
 * widget in a known state, and addCompletedLookSections arranges them with row() and column() and
 * passes them to the page. States that normally need a pointer are produced by sending events
 * straight to the widget. The camera data, address and key are fixed values, so they do not vary
 * from run to run.
 */
#include "studio/widgets/tests/LookPageCompleted.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/cameras/CameraSetupGuide.h"
#include "studio/widgets/cameras/CameraStatusChips.h"
#include "studio/widgets/InfoChip.h"
#include "studio/widgets/KeycapBadge.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioCard.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TextLink.h"
#include "studio/widgets/tests/LookPage.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace pellavo::test {
namespace {

// The entries the first palette row does not show.
QWidget* moreSwatches() {
  struct Swatch { const char* name; std::function<QColor(Appearance)> color; };
  // Turns a colour with two looks into a function of the appearance. The colour is copied into the
  // function, which outlives this call. The gate entry takes no appearance and is therefore
  // written out by hand.
  const auto entry = [](const char* name, AdaptiveColor c) { return Swatch{name, [c](Appearance a) { return c.in(a); }}; };
  const std::vector<Swatch> entries = {
      entry("idle", Palette::idle), entry("dim", Palette::dim), entry("panel", Palette::panel),
      entry("stage", Palette::stage), entry("elevated", Palette::elevated), entry("elevatedActive", Palette::elevatedActive),
      entry("groupFill", Palette::groupFill), entry("segmentSel.", Palette::segmentSelected), entry("rowTint", Palette::rowTint),
      entry("rowTintStrong", Palette::rowTintStrong), entry("inputWell", Palette::inputWell), entry("slot", Palette::slot),
      entry("mixerGreen", Palette::mixerGreen), entry("bevelTop", Palette::bevelTop), entry("bevelBottom", Palette::bevelBottom),
      entry("capTop", Palette::capTop), entry("capMiddle", Palette::capMiddle), entry("capBottom", Palette::capBottom),
      entry("capLine", Palette::capLine), entry("capShadow", Palette::capShadow),
      Swatch{"gate", [](Appearance) { return Palette::gate(); }},
  };
  constexpr int perRow = 11;
  // Rounds up to whole rows: 21 entries give (21 + 10) / 11 = 2, so the canvas is 814 by 116.
  const int rows = (static_cast<int>(entries.size()) + perRow - 1) / perRow;
  return new Canvas(QSize(perRow * 74, rows * 58), [entries](QPainter& p, QWidget* w) {
    const Appearance a = appearanceOf(w);
    p.setFont(gfx::uiFont(9.5, gfx::UiWeight::medium));
    for (size_t i = 0; i < entries.size(); ++i) {
      // The remainder picks the column and the quotient the row. Entry 11 starts the second row
      // with its box at y 58.5; its caption runs from 93.5 to 109.5 and so fits the height of 116.
      const QRectF box((i % perRow) * 74 + 0.5, (i / perRow) * 58 + 0.5, 64, 32);
      p.setPen(QPen(Palette::primary(a, 0.2), 1));
      p.setBrush(entries[i].color(a));
      p.drawRoundedRect(box, 6, 6);
      p.setPen(Palette::secondary(a));
      p.drawText(QRectF(box.left(), box.bottom() + 3, 72, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(entries[i].name));
    }
  });
}

// The fixed size makes the cards equal whatever their text, so only the look differs between them.
// Plain text format keeps Qt from reading a caption as markup.
QWidget* card(const StudioCardModifier& look, const QString& text) {
  auto* card = new StudioCard(look);
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(gfx::uiFont(11, gfx::UiWeight::medium));
  card->setContent(label);
  card->setFixedSize(130, 60);
  return card;
}

// The text beside the slider is passed in and not worked out from the value, so a caller must keep
// the two in step, as with -0.4 and "S 40". Without an origin the slider is given an empty one.
StudioSlider* slider(const QString& label, double lower, double upper, double value, const QString& text,
                     std::optional<double> origin = std::nullopt, QColor tint = Palette::on()) {
  auto* s = new StudioSlider(label, lower, upper);
  s->setValue(value);
  s->setValueText(text);
  s->setOrigin(origin);
  s->setTint(tint);
  s->setFixedWidth(170);
  return s;
}

// Puts the pointer over the track (and presses it) without a real mouse.
void hoverOver(StudioSlider* s, bool press) {
  // No layout has sized the slider yet, so it gets its size here before the knob's position is
  // read; otherwise the point could belong to a different geometry. The width must match the fixed
  // 170 set in slider().
  s->resize(170, s->sizeHint().height());
  const QPointF at(s->knobRect().center());
  // Sent with no button held, so it is a hover and not a drag.
  QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(s, &move);
  if (!press) return;
  // No release follows, so the press is still open when the page is painted.
  QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(s, &down);
}

// Fills in enough readings to crowd the chips. Each call returns a fresh value, so the three chip
// rows show the same camera and differ only in the width they are given.
CameraInfo demoCamera() {
  CameraInfo camera;
  camera.id = QStringLiteral("pocket");
  camera.status = CameraInfo::Status::live();
  camera.link = CameraInfo::Link::wifi;
  camera.battery = 28;
  camera.podBattery = 90;
  camera.podCharging = true;
  camera.temperature = 41;
  camera.recordMinutes = 95;
  camera.overheating = true;  // so the medium row differs from the minimal one
  return camera;
}

// Only the id is set, so the guides differ by camera kind alone. The function passed in ignores
// its argument and returns the same key each time.
QWidget* guide(const char* id) {
  CameraInfo camera;
  camera.id = QString::fromLatin1(id);
  auto* g = new CameraSetupInlineGuide(camera, QStringLiteral("192.168.1.24"),
                                       [](const QString&) { return QStringLiteral("a1b2c3d4"); });
  g->setFixedWidth(420);
  return g;
}

}  // namespace

// Expects a page whose grid is ready, since each section is added at once; the order here is the
// order on the page. The page takes over the widgets through its layout, so nothing is deleted
// here.
void addCompletedLookSections(LookPage& page) {
  page.addSection(QStringLiteral("Palette (continued)"), moreSwatches());

  // The second value in the braces is true for an elevated card, and the third holds a colour for
  // an active one. The last card has both, which the caption does not list.
  page.addSection(QStringLiteral("StudioCard: raised, elevated, active"),
                  row({card({10, false, std::nullopt}, QStringLiteral("Kamera 1")),
                        card({10, true, std::nullopt}, QStringLiteral("Yükseltilmiş")),
                        card({10, false, Palette::on()}, QStringLiteral("Canlı")),
                        card({10, true, Palette::live()}, QStringLiteral("Hata"))}));

  page.addSection(QStringLiteral("KeycapBadge, TextLink"),
                  row({new KeycapBadge(QStringLiteral("1"), true), new KeycapBadge(QStringLiteral("2"), true),
                        new KeycapBadge(QStringLiteral("3"), false), new KeycapBadge(QStringLiteral("Ctrl+Alt"), false),
                        new KeycapBadge(QStringLiteral("Esc"), true), new TextLink(QStringLiteral("Ayrıntıları göster"))}));

  using Tone = InfoChip::Tone;
  page.addSection(QStringLiteral("InfoChip: normal, good, warn, bad, accent"),
                  row({new InfoChip(gfx::symbol("wifi"), QStringLiteral("Wi-Fi"), Tone::normal),
                        new InfoChip(gfx::symbol("bolt.fill"), QStringLiteral("100%"), Tone::good),
                        new InfoChip(gfx::symbol("battery.25"), QStringLiteral("22%"), Tone::warn),
                        new InfoChip(gfx::symbol("flame.fill"), QStringLiteral("Isınma"), Tone::bad),
                        new InfoChip(gfx::symbol("sparkles"), QStringLiteral("Test"), Tone::accent),
                        new InfoChip(gfx::symbol("sdcard.fill"), QStringLiteral("1 sa 35 dk kaldı, kart neredeyse dolu"), Tone::bad)},
                       6));

  auto* wide = new CameraStatusChips(demoCamera());
  // The first takes the width it asks for; the other two are held to 190 and 110, so they must
  // show the same readings in less room.
  wide->setFixedSize(wide->sizeHint());
  auto* medium = new CameraStatusChips(demoCamera());
  medium->setFixedSize(190, medium->sizeHint().height());
  auto* narrow = new CameraStatusChips(demoCamera());
  narrow->setFixedSize(110, narrow->sizeHint().height());
  page.addSection(QStringLiteral("CameraStatusChips: full, medium, minimal"), column({wide, medium, narrow}, 6));

  // The events go out before the row exists. That works because sendEvent needs no visible window,
  // and the fixed width keeps the knob where it was when the row takes the slider in.
  StudioSlider* hovered = slider(QStringLiteral("Üzerinde"), 0, 1, 0.3, QStringLiteral("30%"));
  hoverOver(hovered, false);
  StudioSlider* dragged = slider(QStringLiteral("Sürükleniyor"), 0, 1, 0.7, QStringLiteral("70%"));
  hoverOver(dragged, true);
  // The two tints are taken from the dark look on purpose of neither page's own appearance, so
  // they are the same on a light page. Only the third slider has an origin, 0.0, the middle of its
  // range from -1 to 1.
  page.addSection(QStringLiteral("StudioSlider: lower bound, half, bipolar, hover, drag"),
                  row({slider(QStringLiteral("Kazanç"), 0, 1, 0, QStringLiteral("0%")),
                        slider(QStringLiteral("Ses"), 0, 1, 0.5, QStringLiteral("50%"), std::nullopt, Palette::success.in(Appearance::dark)),
                        slider(QStringLiteral("Denge"), -1, 1, -0.4, QStringLiteral("S 40"), 0.0, Palette::warning.in(Appearance::dark)),
                        hovered, dragged},
                       14));

  auto* on = new SwitchRow(QStringLiteral("Gürültü azaltma"));
  on->setChecked(true);
  on->setFixedWidth(220);
  // Left unchecked by not touching its state, so this row also shows the switch as it is first
  // made.
  auto* off = new SwitchRow(QStringLiteral("Yankı engelleme"));
  off->setFixedWidth(220);
  page.addSection(QStringLiteral("SwitchRow: on, off"), row({on, off}, 30));

  page.addSection(QStringLiteral("CameraSetupInlineGuide: sony, pocket"), row({guide("sony"), guide("pocket")}, 24));

  // Stock controls the views hold, in the style: a text box, spin boxes, scroll bars, a menu and a menu bar.
  auto* text = new QPlainTextEdit(QStringLiteral("Bu akşam konuğumuzla yayındayız."));
  text->setFixedSize(200, 72);
  auto* spin = new QSpinBox;
  spin->setRange(0, 100);
  spin->setValue(42);
  spin->setFixedWidth(80);
  // Keeps the starting value 0, which is the lower bound, so stepping down is unavailable and the
  // style has to draw that arrow as disabled.
  auto* lowest = new QSpinBox;
  lowest->setRange(0, 100);
  lowest->setFixedWidth(80);
  // Qt's default of two decimals applies, so the value is shown with a trailing zero before the
  // suffix.
  auto* decimal = new QDoubleSpinBox;
  decimal->setSuffix(QStringLiteral(" s"));
  decimal->setValue(1.5);
  decimal->setFixedWidth(90);
  auto* disabled = new QSpinBox;
  disabled->setValue(7);
  disabled->setEnabled(false);
  disabled->setFixedWidth(80);
  auto* tall = new QScrollBar(Qt::Vertical);
  // The range and page step set the handle's length: 100 / (200 + 100) is a third of the groove
  // here, and 100 / (300 + 100) a quarter in the bar below, unless the style sets a minimum.
  tall->setRange(0, 200);
  tall->setPageStep(100);
  tall->setValue(60);
  tall->setFixedHeight(72);
  auto* across = new QScrollBar(Qt::Horizontal);
  across->setRange(0, 300);
  across->setPageStep(100);
  across->setFixedWidth(140);
  auto* menu = new QMenu;
  menu->setWindowFlags(Qt::Widget);  // drawn in the page instead of popping up
  QAction* def = menu->addAction(QStringLiteral("Pellavo (varsayılan)"));
  def->setCheckable(true);
  def->setChecked(true);
  // The entry inside is not seen on the page; the submenu is there so that its parent row is drawn
  // as one that opens further.
  menu->addMenu(QStringLiteral("Biçim"))->addAction(QStringLiteral("Yatay 16:9"));
  menu->addSeparator();
  QAction* shown = menu->addAction(QStringLiteral("Dosyalarda Göster"));
  shown->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  menu->addAction(QStringLiteral("Bağlantıyı Kes"))->setEnabled(false);
  // Highlights this entry as the pointer or keyboard would, so the picture includes a selected
  // row.
  menu->setActiveAction(shown);
  // Read after the last entry is added, so the height covers them all and the width has room for
  // the shortcut.
  menu->setFixedSize(menu->sizeHint());
  auto* bar = new QMenuBar;
  // These menus stay empty, as only their titles are drawn in the bar.
  bar->addMenu(QStringLiteral("Dosya"));
  bar->addMenu(QStringLiteral("Düzen"));
  bar->addMenu(QStringLiteral("Yayın"));
  bar->setFixedWidth(200);
  page.addSection(QStringLiteral("Text box, spin boxes, scroll bars, menu, menu bar"),
                  row({text, column({spin, lowest, decimal, disabled}, 6), tall, across, menu, bar}, 14));
}

}  // namespace pellavo::test

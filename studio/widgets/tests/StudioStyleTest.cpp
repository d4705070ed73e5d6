// Stock Qt controls under the studio style: flat fills in the studio's
// colours, never Fusion's bevels and gradients. Probed by pixels.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>

#include <functional>
#include <memory>
#include <vector>

using namespace pellavo;

namespace {

QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                          float(top.greenF() * a + bottom.greenF() * (1 - a)),
                          float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(QRgb got, const QColor& want, int tolerance = 2) {
  return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance &&
         std::abs(qBlue(got) - want.blue()) <= tolerance;
}

std::string hex(QRgb value) { return QColor::fromRgb(value).name().toStdString(); }

class StudioStyleTest : public ::testing::TestWithParam<Appearance> {
 protected:
  void SetUp() override {
    previous_ = QApplication::style()->name();
    QApplication::setStyle(new StudioStyle);
    window_ = std::make_unique<QWidget>();
    setWindowAppearance(window_.get(), GetParam());
    window_->resize(400, 300);
  }
  void TearDown() override {
    window_.reset();
    QApplication::setStyle(previous_);
  }
  Appearance a() const { return GetParam(); }
  QColor window() const { return Palette::window.in(a()); }
  // The widget alone, at one pixel per point.
  QImage shot(QWidget* w) {
    window_->ensurePolished();
    w->ensurePolished();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Every pixel of column x between the stroked edges is `want`: no gradient, no bevel line.
  void expectFlatColumn(const QImage& image, int x, const QColor& want, const char* what) {
    for (int y = 2; y < image.height() - 2; ++y)
      EXPECT_TRUE(near(image.pixel(x, y), want)) << what << " at y " << y << ": " << hex(image.pixel(x, y))
                                                  << " instead of " << want.name().toStdString();
  }

  QString previous_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace

TEST_P(StudioStyleTest, PushButtonsAreFlatTintOrFilledInk) {
  struct Case { bool isDefault; bool enabled; QColor fill; const char* what; };
  const Case cases[] = {
      {false, true, over(Palette::primary(a(), 0.07), window()), "a plain button"},
      {true, true, Palette::ink.in(a()), "the default button"},
      {false, false, over(Palette::primary(a(), 0.04), window()), "a disabled button"},
  };
  for (const Case& c : cases) {
    QPushButton button(QStringLiteral("Plan…"), window_.get());
    button.setDefault(c.isDefault);
    button.setEnabled(c.enabled);
    button.resize(120, 32);
    const QImage image = shot(&button);
    expectFlatColumn(image, 10, c.fill, c.what);
    expectFlatColumn(image, image.width() - 11, c.fill, c.what);
  }
}

TEST_P(StudioStyleTest, DefaultButtonLabelIsInverseInk) {
  QPushButton button(QStringLiteral("WWWWWWWW"), window_.get());
  button.setFont(gfx::uiFont(20, gfx::UiWeight::bold));
  button.setDefault(true);
  button.resize(200, 40);
  const QImage image = shot(&button);
  // The darkest (dark look) or lightest (light look) pixel of the middle row is the label's.
  const QColor label = Palette::inkInverse.in(a());
  bool found = false;
  for (int x = 20; x < 180 && !found; ++x) found = near(image.pixel(x, 20), label, 40);
  EXPECT_TRUE(found) << "no label pixel near " << label.name().toStdString();
}

// At its own size a button's words keep clear of the panel's rounded edge,
// long labels as much as short ones, plain and default alike.
TEST_P(StudioStyleTest, AButtonsWordsKeepClearOfItsEdgeAtItsOwnSize) {
  for (const bool isDefault : {false, true})
    for (const char* text : {"Plan", "Scenes in the Store", "Connect a New Device", "Varsayılanlara Dön",
                             "Sahte Sohbetle Dene"}) {
      QPushButton button(QString::fromUtf8(text), window_.get());
      button.setDefault(isDefault);
      button.resize(button.sizeHint());
      const QImage image = shot(&button);
      // The panel's colour down the middle row, at a column no word reaches.
      const QRgb panel = image.pixel(3, image.height() / 2);
      int first = -1, last = -1;
      // The panel's stroked edge is left out.
      for (int x = 2; x < image.width() - 2; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
          if (!near(image.pixel(x, y), QColor::fromRgb(panel), 24)) {
            if (first < 0) first = x;
            last = x;
            break;
          }
      ASSERT_GE(first, 0) << text;
      EXPECT_GE(first, 12) << text << (isDefault ? " (default)" : "");
      EXPECT_GE(image.width() - 1 - last, 12) << text << (isDefault ? " (default)" : "");
    }
}

TEST_P(StudioStyleTest, ComboBoxesAreFlatTintedButtonsAndEditableOnesWells) {
  QComboBox menu(window_.get());
  menu.addItems({QStringLiteral("English"), QStringLiteral("Türkçe")});
  menu.resize(180, 30);
  expectFlatColumn(shot(&menu), 4, over(Palette::primary(a(), 0.07), window()), "a combo box");

  QComboBox editable(window_.get());
  editable.setEditable(true);
  editable.addItem(QStringLiteral("1080p"));
  editable.resize(180, 30);
  const QImage image = shot(&editable);
  expectFlatColumn(image, 3, over(Palette::inputWell.in(a()), window()), "an editable combo box");
}

TEST_P(StudioStyleTest, LineEditsAreTheInputWell) {
  QLineEdit field(window_.get());
  field.resize(200, 28);
  const QImage image = shot(&field);
  expectFlatColumn(image, 3, over(Palette::inputWell.in(a()), window()), "a line edit");
  expectFlatColumn(image, 190, over(Palette::inputWell.in(a()), window()), "a line edit");
}

TEST_P(StudioStyleTest, SlidersHaveTheStudioGrooveAndAWhiteKnob) {
  for (const bool upsideDown : {false, true}) {
    QSlider slider(Qt::Horizontal, window_.get());
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.setInvertedAppearance(upsideDown);
    slider.resize(200, 24);
    const QImage image = shot(&slider);
    const int mid = image.height() / 2;
    EXPECT_TRUE(near(image.pixel(100, mid), QColor(Qt::white))) << "knob " << hex(image.pixel(100, mid));
    const QColor empty = over(Palette::primary(a(), 0.09), window());
    const QColor filled = over(Palette::ink.in(a(), 0.85), empty);  // the fill lies on the groove
    EXPECT_TRUE(near(image.pixel(upsideDown ? 170 : 30, mid), filled))
        << "filled groove " << hex(image.pixel(upsideDown ? 170 : 30, mid));
    EXPECT_TRUE(near(image.pixel(upsideDown ? 30 : 170, mid), empty))
        << "empty groove " << hex(image.pixel(upsideDown ? 30 : 170, mid));
    // Above and below the groove only the window shows.
    EXPECT_TRUE(near(image.pixel(30, 2), window())) << hex(image.pixel(30, 2));
  }
}

// The remaining stock controls a view may hold: each is built in the window,
// grabbed, and probed where Fusion would draw its own base, bevel or arrows.
TEST_P(StudioStyleTest, TextBoxesSpinBoxesMenusAndScrollBarsPaintInTheStudioColours) {
  struct Probe { QPoint at; QColor want; const char* where; };
  struct Case {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
    std::vector<Probe> probes;
  };
  const QColor well = over(Palette::inputWell.in(a()), window());
  const QColor menu = Palette::elevated.in(a());
  const QColor hovered = over(Palette::primary(a(), 0.12), menu);
  const QColor knob = over(Palette::primary(a(), 0.32), window());
  const QColor groove = over(Palette::primary(a(), 0.09), window());
  const QRect indicator = [&] {
    QCheckBox box(window_.get());
    box.ensurePolished();
    QStyleOptionButton option;
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
  }();
  const Case cases[] = {
      {"a checked check box",
       [](QWidget* parent) {
         auto* box = new QCheckBox(QStringLiteral("Auto"), parent);
         box->setChecked(true);
         box->resize(box->sizeHint());
         return box;
       },
       // Inside the square's edge, clear of the check: the ink.
       {{{indicator.left() + 1, indicator.center().y()}, Palette::ink.in(a()), "in the square"}}},
      {"a progress bar half way",
       [](QWidget* parent) {
         auto* bar = new QProgressBar(parent);
         bar->setRange(0, 100);
         bar->setValue(50);
         bar->setTextVisible(false);
         bar->resize(200, 6);
         return bar;
       },
       {{{40, 3}, over(Palette::ink.in(a(), 0.85), groove), "in the fill"}, {{160, 3}, groove, "past the value"}}},
      {"a text box",
       [](QWidget* parent) {
         auto* box = new QPlainTextEdit(parent);
         box->resize(220, 90);
         return box;
       },
       {{{4, 45}, well, "inside its edge"}, {{110, 45}, well, "behind the text"}, {{215, 80}, well, "at its far corner"}}},
      {"a spin box",
       [](QWidget* parent) {
         auto* box = new QSpinBox(parent);
         box->setRange(0, 10);
         box->setValue(0);
         box->resize(120, 28);
         return box;
       },
       // At the minimum the down chevron is dimmed; the well runs under both.
       {{{4, 14}, well, "inside its edge"}, {{60, 3}, well, "above the number"}, {{106, 24}, well, "under the chevrons"}}},
      {"a menu",
       [](QWidget* parent) {
         auto* m = new QMenu(parent);
         m->addAction(QStringLiteral("Settings…"));
         m->addSeparator();
         QAction* chosen = m->addAction(QStringLiteral("Disconnect"));
         m->resize(m->sizeHint().expandedTo(QSize(200, 0)));
         m->setActiveAction(chosen);
         return m;
       },
       {{{100, 2}, menu, "in the top margin"},
        {{6, 15}, menu, "beside the first entry"},
        {{190, 15}, menu, "after the first entry"}}},
      {"a vertical scroll bar",
       [](QWidget* parent) {
         auto* bar = new QScrollBar(Qt::Vertical, parent);
         bar->setRange(0, 100);
         bar->setPageStep(50);
         bar->setValue(0);
         bar->resize(10, 300);
         return bar;
       },
       // The knob is a third of the bar long, at the top; no arrows at either end.
       {{{5, 40}, knob, "on the knob"}, {{5, 200}, window(), "on the empty track"}, {{5, 296}, window(), "at the far end"}}},
      {"a horizontal scroll bar at its end",
       [](QWidget* parent) {
         auto* bar = new QScrollBar(Qt::Horizontal, parent);
         bar->setRange(0, 300);
         bar->setPageStep(100);
         bar->setValue(300);
         bar->resize(400, 10);
         return bar;
       },
       {{{350, 5}, knob, "on the knob"}, {{3, 5}, window(), "at the near end"}, {{200, 5}, window(), "on the empty track"}}},
  };
  for (const Case& c : cases) {
    QWidget* widget = c.make(window_.get());
    const QImage image = shot(widget);
    for (const Probe& probe : c.probes)
      EXPECT_TRUE(near(image.pixel(probe.at), probe.want))
          << c.what << " " << probe.where << ": " << hex(image.pixel(probe.at)) << " instead of "
          << probe.want.name().toStdString();
    delete widget;
  }
  // The hovered entry of a menu sits on the studio's tint, inside its rounded ends.
  QMenu m(window_.get());
  m.addAction(QStringLiteral("Settings…"));
  QAction* chosen = m.addAction(QStringLiteral("Disconnect"));
  m.resize(m.sizeHint().expandedTo(QSize(200, 0)));
  m.setActiveAction(chosen);
  const QImage image = shot(&m);
  const QRect entry = m.actionGeometry(chosen);
  const QPoint inTint(entry.right() - 12, entry.center().y());
  EXPECT_TRUE(near(image.pixel(inTint), hovered)) << "hovered entry: " << hex(image.pixel(inTint));
  const QPoint pastTint(entry.right() - 1, entry.center().y());
  EXPECT_TRUE(near(image.pixel(pastTint), menu)) << "past the tint: " << hex(image.pixel(pastTint));
}

// An entry's words keep clear of its shortcut wherever the entry stands:
// the menu is as wide with its longest entry first as after another one
// with a shortcut.
TEST_P(StudioStyleTest, AMenuEntryKeepsClearOfItsShortcutFirstOrLater) {
  const auto width = [&](bool longFirst) {
    QMenu m(window_.get());
    const auto add = [&m](const char* words, const char* keys) {
      m.addAction(QString::fromUtf8(words))->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    };
    if (!longFirst) add("Ses Mikseri", "Ctrl+Alt+A");
    add("Yayın Sesini Kapat / Aç", "Ctrl+Shift+M");
    if (longFirst) add("Ses Mikseri", "Ctrl+Alt+A");
    return m.sizeHint().width();
  };
  EXPECT_EQ(width(true), width(false));
}

// Scroll bars have no arrows: the whole bar is the knob's path, so a click
// on the far end pages and a drag follows the pointer over the whole length.
TEST_P(StudioStyleTest, ScrollBarsMoveTheirKnobAlongTheWholeBar) {
  QScrollBar bar(Qt::Vertical, window_.get());
  bar.setRange(0, 100);
  bar.setPageStep(100);
  bar.resize(10, 200);
  window_->ensurePolished();
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = Qt::Vertical;
  option.minimum = 0;
  option.maximum = 100;
  option.pageStep = 100;
  option.rect = bar.rect();
  auto part = [&](QStyle::SubControl sc) { return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, sc, &bar); };
  for (const int value : {0, 50, 100}) {
    option.sliderPosition = option.sliderValue = value;
    const QRect knob = part(QStyle::SC_ScrollBarSlider);
    EXPECT_EQ(knob.height(), 100) << "half the range is shown";
    EXPECT_EQ(knob.top(), value) << "the knob runs from the top to the bottom of the bar";
    EXPECT_TRUE(part(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(part(QStyle::SC_ScrollBarSubLine).isEmpty());
    EXPECT_EQ(bar.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, value == 100 ? 2 : 198), &bar),
              value == 100 ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage);
  }
  // A long list keeps a knob large enough to grab.
  option.maximum = 100000;
  option.pageStep = 10;
  option.sliderPosition = 0;
  EXPECT_EQ(part(QStyle::SC_ScrollBarSlider).height(), bar.style()->pixelMetric(QStyle::PM_ScrollBarSliderMin));
}

// A combo box's list is drawn entry by entry as a menu: rows a menu entry
// high (the list hands in its whole row as the contents to size), on the
// menu's surface in the combo box's own look.
TEST_P(StudioStyleTest, ComboBoxListsAreMenus) {
  window_->show();
  QComboBox combo(window_.get());
  combo.addItems({QStringLiteral("English"), QStringLiteral("Türkçe"), QStringLiteral("Deutsch")});
  combo.resize(180, 30);
  combo.show();
  combo.showPopup();
  QAbstractItemView* list = combo.view();
  ASSERT_TRUE(list->isVisible());
  const QRect row = list->visualRect(combo.model()->index(2, 0));
  EXPECT_LT(row.height(), 40) << "a row " << row.height() << " high";
  const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint beside(row.left() + 4, row.center().y());
  EXPECT_TRUE(near(image.pixel(beside), Palette::elevated.in(a()))) << "beside a row: " << hex(image.pixel(beside));
  combo.hidePopup();
}

INSTANTIATE_TEST_SUITE_P(BothLooks, StudioStyleTest, ::testing::Values(Appearance::dark, Appearance::light),
                         [](const auto& info) { return info.param == Appearance::dark ? "dark" : "light"; });

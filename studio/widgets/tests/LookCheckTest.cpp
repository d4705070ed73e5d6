// The snapshot run's look check on small windows with one fault each (and a
// clean one): what it names must be what a reader of the picture would see.

#include "platform/gfx/LookCheck.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

using namespace pellavo;

namespace {

// The shortened-text check knows the texts handed out while this is set,
// from the first text on.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

// A label drawn by hand in one colour, as the studio's own views draw; with
// a pixel size, in that size (and weight).
class Words : public QWidget {
 public:
  Words(QString text, QColor colour, QWidget* parent, int pixels = 0, bool bold = false)
      : QWidget(parent), text_(std::move(text)), colour_(colour) {
    if (pixels > 0) {
      QFont f = font();
      f.setPixelSize(pixels);
      f.setBold(bold);
      setFont(f);
    }
    setMinimumSize(200, std::max(24, pixels + 12));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  QColor colour_;
};

// Words of about 3.5:1 on the window: enough for large text only.
QColor middling(Appearance a) { return a == Appearance::dark ? QColor(0x78, 0x78, 0x78) : QColor(0x86, 0x86, 0x86); }

// A title the engine drew into a picture: its colour, whether a dark band
// lies under it, and the colour of an outline round its letters if any.
struct Title {
  explicit Title(QColor c, bool onBand = true, std::optional<QColor> around = std::nullopt)
      : colour(c), band(onBand), outline(around) {}
  QColor colour;
  bool band;
  std::optional<QColor> outline;
};

// A picture view given a picture: it shows it, or (the fault) draws black.
// With `title`, the picture holds a title the engine drew into it, in pixels
// only, as the view tells the check.
class Picture : public QWidget {
 public:
  Picture(bool shows, QWidget* parent, std::optional<Title> title = std::nullopt)
      : QWidget(parent), shows_(shows), title_(title) {
    gfx::markPictureView(this);
    setMinimumSize(160, 90);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Lit across its middle row.
    if (gfx::lookCheckDrawing()) gfx::notePictureShown(this, {{0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}});
    QPainter p(this);
    if (!shows_) {
      p.fillRect(rect(), Qt::black);
      return;
    }
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x30, 0x60, 0xa0));
    sky.setColorAt(1, QColor(0xd0, 0xa0, 0x60));
    if (!title_) {
      p.fillRect(rect(), sky);
      return;
    }
    // A lower third: the title on a dark band, or straight on the picture's
    // bright lower part, its letters outlined or not.
    QImage frame(size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    QPainter engine(&frame);
    engine.setRenderHint(QPainter::Antialiasing);
    engine.fillRect(rect(), title_->band ? QBrush(sky) : QBrush(QColor(0xd0, 0xa0, 0x60)));
    const QRectF band(8, height() - 40, width() - 16, 32);
    if (title_->band) engine.fillRect(band, QColor(0x18, 0x18, 0x20));
    const QString words = QStringLiteral("Ayşe Yılmaz");
    const QFont font = gfx::uiFont(16, gfx::UiWeight::semibold);
    QPainterPath letters;
    letters.addText(band.left() + 8, band.center().y() + 6, font, words);
    if (title_->outline) engine.strokePath(letters, QPen(*title_->outline, 3));
    engine.fillPath(letters, title_->colour);
    engine.end();
    if (gfx::lookCheckDrawing())
      gfx::noteDrawnTexts(this, {{words, band, title_->colour, 16, false, title_->outline}});
    p.drawImage(QPointF(0, 0), frame);
  }

 private:
  bool shows_;
  std::optional<Title> title_;
};

QStyle* fusion() {
  static QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  return style;
}

// A text box on a dark ground with all its words selected in the given colours.
void selectedWords(QWidget& w, QColor selection, QColor selected) {
  auto* box = new QTextEdit(&w);
  box->setFrameShape(QFrame::NoFrame);
  box->setFixedHeight(40);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Highlight, selection);
  p.setColor(QPalette::HighlightedText, selected);
  box->setPalette(p);
  box->setPlainText(QStringLiteral("Your Name"));
  box->selectAll();
}

QStringList findingsOf(QWidget& window) {
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  QApplication::processEvents();
  QImage picture(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(2);
  picture.fill(Qt::transparent);
  window.render(&picture);
  return gfx::lookFindings(&window, picture);
}

struct Case {
  const char* name;
  std::function<void(QWidget&, Appearance)> build;
  const char* found;  // the start of the one finding; empty: none
};

class LookCheckTest : public ::testing::TestWithParam<Appearance> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kLookCheckOn);
    previous_ = QApplication::style()->name();
    QApplication::setStyle(new StudioStyle);
  }
  void TearDown() override { QApplication::setStyle(previous_); }
  QString previous_;
};

}  // namespace

TEST_P(LookCheckTest, NamesEachFaultAndNothingElse) {
  const Appearance a = GetParam();
  const Case cases[] = {
      {"readable words and a studio button",
       [](QWidget& w, Appearance a) {
         new Words(QStringLiteral("Readable"), Palette::primary(a), &w);
         new QPushButton(QStringLiteral("Studio"), &w);
       },
       ""},
      {"a destructive button's red words, in both looks",
       [](QWidget& w, Appearance) { markDestructive(new QPushButton(QStringLiteral("End Stream"), &w)); }, ""},
      {"the live red as a plain button's words",
       [](QWidget& w, Appearance) {
         auto* button = new QPushButton(QStringLiteral("End Stream"), &w);
         QPalette red = button->palette();
         red.setColor(QPalette::ButtonText, Palette::live());
         button->setPalette(red);
       },
       "contrast"},
      {"a sentence at a quarter of the label's opacity",
       [](QWidget& w, Appearance a) { new Words(QStringLiteral("Faint note"), Palette::tertiary(a), &w); },
       "contrast"},
      {"a push button in the platform's style",
       [](QWidget& w, Appearance) {
         auto* button = new QPushButton(QStringLiteral("Native"), &w);
         static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
         button->setStyle(fusion);
       },
       "native"},
      {"a check box in the platform's style",
       [](QWidget& w, Appearance) {
         auto* box = new QCheckBox(QStringLiteral("Native"), &w);
         static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
         box->setStyle(fusion);
       },
       "native"},
      // Drawn once around the selection (white on white, clipped away) and
      // once inside it: only the words that show are judged.
      {"selected words that read on their selection",
       [](QWidget& w, Appearance) { selectedWords(w, Qt::white, QColor(0x11, 0x11, 0x11)); }, ""},
      {"selected words dark on a dark selection",
       [](QWidget& w, Appearance) { selectedWords(w, QColor(0x14, 0x14, 0x14), QColor(0x11, 0x11, 0x11)); },
       "contrast"},
      {"a label narrower than its words",
       [](QWidget& w, Appearance a) {
         auto* label = new QLabel(QStringLiteral("A sentence much wider than its label"), &w);
         QPalette p = label->palette();
         p.setColor(QPalette::WindowText, Palette::primary(a));
         label->setPalette(p);
         label->setFixedWidth(60);
       },
       "cut · by its box"},
      // Large text is 24 px, or 18.7 px bold: 3:1 is enough there only.
      {"large words at 3.5:1",
       [](QWidget& w, Appearance a) { new Words(QStringLiteral("Large"), middling(a), &w, 24); }, ""},
      {"bold words of 19 px at 3.5:1",
       [](QWidget& w, Appearance a) { new Words(QStringLiteral("Bold"), middling(a), &w, 19, true); }, ""},
      {"regular words of 20 px at 3.5:1",
       [](QWidget& w, Appearance a) { new Words(QStringLiteral("Middle"), middling(a), &w, 20); }, "contrast"},
      {"the platform's tool button",
       [](QWidget& w, Appearance) { (new QToolButton(&w))->setStyle(fusion()); }, "native · QToolButton"},
      {"the platform's radio button",
       [](QWidget& w, Appearance) { (new QRadioButton(QStringLiteral("One"), &w))->setStyle(fusion()); },
       "native · QRadioButton"},
      {"the platform's slider",
       [](QWidget& w, Appearance) { (new QSlider(Qt::Horizontal, &w))->setStyle(fusion()); }, "native · QSlider"},
      {"the platform's tab bar",
       [](QWidget& w, Appearance) {
         auto* tabs = new QTabBar(&w);
         tabs->addTab(QStringLiteral("One"));
         tabs->setStyle(fusion());
       },
       "native · QTabBar"},
      {"the studio's slider, combo box and tool button",
       [](QWidget& w, Appearance) {
         new QSlider(Qt::Horizontal, &w);
         (new QToolButton(&w))->setText(QStringLiteral("Tool"));
         (new QComboBox(&w))->addItem(QStringLiteral("One"));
       },
       ""},
      {"a button dressed by its own style sheet",
       [](QWidget& w, Appearance) {
         auto* button = new QPushButton(QStringLiteral("Sheet"), &w);
         button->setStyle(fusion());
         button->setStyleSheet(QStringLiteral("QPushButton { background: #2060c0; color: white; border-radius: 6px; }"));
       },
       ""},
      {"a picture view that shows its picture", [](QWidget& w, Appearance) { new Picture(true, &w); }, ""},
      {"a picture view drawn black", [](QWidget& w, Appearance) { new Picture(false, &w); }, "black · picture"},
      // Text the engine drew is pixels of the picture: the view says where.
      {"a name tag the engine drew that reads on its band",
       [](QWidget& w, Appearance) { new Picture(true, &w, Title(QColor(0xf4, 0xf4, 0xf8))); }, ""},
      {"a name tag the engine drew faintly on its band",
       [](QWidget& w, Appearance) { new Picture(true, &w, Title(QColor(0x40, 0x40, 0x50))); }, "contrast · "},
      // A caption without its band on a bright picture: only an outline round the letters carries it.
      {"white words straight on a bright picture",
       [](QWidget& w, Appearance) { new Picture(true, &w, Title(Qt::white, false)); }, "contrast · "},
      {"white words outlined in black on a bright picture",
       [](QWidget& w, Appearance) { new Picture(true, &w, Title(Qt::white, false, QColor(0, 0, 0, 235))); }, ""},
      {"white words in a faint outline on a bright picture",
       [](QWidget& w, Appearance) { new Picture(true, &w, Title(Qt::white, false, QColor(0, 0, 0, 40))); },
       "contrast · "},
      {"a studio text shortened by the view",
       [](QWidget& w, Appearance a) {
         const QString full = localized("Özel Görsel");
         new Words(full.left(5) + QChar(0x2026), Palette::primary(a), &w);
       },
       "cut · shortened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(320, 140);
    setWindowAppearance(&window, a);
    auto* column = new QVBoxLayout(&window);
    c.build(window, a);
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) column->addWidget(child);
    const QStringList found = findingsOf(window);
    if (QString::fromUtf8(c.found).isEmpty()) {
      EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    } else {
      ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(found.first().startsWith(QString::fromUtf8(c.found))) << found.first().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLooks, LookCheckTest, ::testing::Values(Appearance::dark, Appearance::light));


#include "platform/gfx/LookCheck.h"

#include "platform/gfx/Contrast.h"

#include "support/Localized.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QTextEdit>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pellavo::gfx {

namespace {

struct TextRun {
  QString text;
  QRectF box;   // device pixels
  QRectF clip;  // device pixels; empty: unclipped
  QColor pen;
  double opacity = 1;
  double pixelSize = 0;
  bool bold = false;
  QPointer<QWidget> widget;
  bool drawnIntoPicture = false;  // by the engine: its frame, not its glyphs
  std::optional<QColor> ground;   // drawn right under its letters, over the picture
};

// Set only while a window is drawn for the check.
// Process-wide: the look check's record of what was drawn, kept only while a check draws.
QSet<const QWidget*>* gStudioDrawn = nullptr;
QHash<const QWidget*, QList<QPointF>>* gLitPictures = nullptr;
QHash<const QWidget*, QList<DrawnText>>* gDrawnTexts = nullptr;

constexpr char kPictureView[] = "pellavoPictureView";
constexpr char kPictureReady[] = "pellavoPictureReady";
constexpr char kPlanted[] = "lookPlant";

// The widget whose paint event runs: each widget paints after its paint event
// is sent, its children after it.
class PaintTracker : public QObject {
 public:
  QPointer<QWidget> current;
  QSet<QWidget*> painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      current = static_cast<QWidget*>(watched);
      painted.insert(current);
    }
    return false;
  }
};

class RunEngine : public QPaintEngine {
 public:
  explicit RunEngine(PaintTracker& tracker) : QPaintEngine(QPaintEngine::AllFeatures), tracker_(tracker) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  Type type() const override { return QPaintEngine::User; }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    if (item.text().trimmed().isEmpty() || !painter()) return;
    const QTransform t = painter()->deviceTransform();
    TextRun run;
    run.text = item.text();
    run.box = t.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
    QRectF clip;
    if (painter()->hasClipping()) {
      // The clip's own shape, not its bounding box: a text box draws its
      // words once around the selection and once more inside it in the
      // selection's colours, and each draw counts only where it shows.
      const QRegion shown = t.map(painter()->clipRegion()) & run.box.toAlignedRect();
      if (shown.isEmpty()) return;
      clip = QRectF(shown.boundingRect());
    }
    const QRegion system = systemClip();
    if (!system.isEmpty()) clip = clip.isNull() ? QRectF(system.boundingRect()) : clip & QRectF(system.boundingRect());
    run.clip = clip;
    run.pen = painter()->pen().color();
    run.opacity = painter()->opacity();
    const QFont font = item.font();
    run.pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    run.bold = font.weight() >= QFont::Bold;
    run.widget = tracker_.current;
    runs.push_back(run);
  }

  std::vector<TextRun> runs;

 private:
  PaintTracker& tracker_;
};

class RunDevice : public QPaintDevice {
 public:
  RunDevice(QSize pixels, PaintTracker& tracker) : pixels_(pixels), engine_(tracker) {}
  ~RunDevice() override = default;
  QPaintEngine* paintEngine() const override { return const_cast<RunEngine*>(&engine_); }
  RunEngine& engine() { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return pixels_.width();
      case PdmHeight: return pixels_.height();
      case PdmWidthMM: return pixels_.width() * 254 / 960;
      case PdmHeightMM: return pixels_.height() * 254 / 960;
      case PdmNumColors: return 0;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 2;
      case PdmDevicePixelRatioScaled: return static_cast<int>(2 * devicePixelRatioFScale());
      default: return QPaintDevice::metric(m);
    }
  }

 private:
  QSize pixels_;
  RunEngine engine_;
};

// The colour most of the box shows: the glyphs cover the lesser part of it.
// With `ink`, pixels near the ink's colour are passed over while a tenth of
// the box shows others: an engine's text frame hugs its letters, which may
// cover most of it.
std::optional<QColor> backgroundIn(const QImage& picture, const QRect& box, std::optional<QColor> ink = std::nullopt) {
  const QRect r = box & picture.rect();
  if (r.width() < 2 || r.height() < 2) return std::nullopt;
  const auto nearInk = [&ink](QRgb px) {
    return ink && std::abs(qRed(px) - ink->red()) + std::abs(qGreen(px) - ink->green()) +
                          std::abs(qBlue(px) - ink->blue()) < 96;
  };
  if (ink) {
    long long apart = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) apart += !nearInk(line[x]);
    }
    if (apart * 10 < static_cast<long long>(r.width()) * r.height()) ink.reset();
  }
  QHash<uint, int> bins;
  QHash<uint, std::array<long long, 3>> sums;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb px = line[x];
      if (nearInk(px)) continue;
      const uint key = (qRed(px) >> 3) << 10 | (qGreen(px) >> 3) << 5 | (qBlue(px) >> 3);
      ++bins[key];
      auto& s = sums[key];
      s[0] += qRed(px);
      s[1] += qGreen(px);
      s[2] += qBlue(px);
    }
  }
  uint best = 0;
  int most = -1;
  for (auto it = bins.cbegin(); it != bins.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  const auto& s = sums[best];
  return QColor(static_cast<int>(s[0] / most), static_cast<int>(s[1] / most), static_cast<int>(s[2] / most));
}

QString widgetName(const QWidget* w) {
  if (!w) return QStringLiteral("?");
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
  // The nearest named ancestor places an unnamed widget.
  for (const QWidget* p = w->parentWidget(); p && w->objectName().isEmpty(); p = p->parentWidget())
    if (!p->objectName().isEmpty()) return name + QStringLiteral(" in ") + p->objectName();
  return name;
}

// A text box, a line's own text and a text view show what the user typed,
// scrolled within their field: only an empty field's placeholder counts.
bool showsTypedText(const QWidget* w) {
  for (int up = 0; w && up < 2; ++up, w = w->parentWidget()) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->text().isEmpty();
    if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) return true;
  }
  return false;
}

// A scroll area around the widget that shows a bar for the direction: its
// content may run past the edge, the bar says there is more.
bool scrollsThere(const QWidget* w, Qt::Orientation direction) {
  for (; w; w = w->parentWidget())
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
      const QScrollBar* bar = direction == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
      if (bar && bar->isVisible() && bar->maximum() > bar->minimum()) return true;
    }
  return false;
}

// Another widget drawn over the run's place hides it.
bool hidden(QWidget* window, const TextRun& run) {
  if (!run.widget) return true;
  const QPoint centre = (run.box.center() / 2).toPoint();
  QWidget* top = window->childAt(centre);
  if (!top || top == run.widget) return false;
  return !run.widget->isAncestorOf(top) && !top->isAncestorOf(run.widget);
}

bool inactiveEntry(QWidget* window, const TextRun& run) {
  auto* menu = qobject_cast<QMenu*>(run.widget.data());
  if (!menu) return false;
  const QAction* action = menu->actionAt(menu->mapFrom(window, (run.box.center() / 2).toPoint()));
  return action && !action->isEnabled();
}

QString quoted(const QString& text) { return QStringLiteral("«") + text.simplified().left(60) + QStringLiteral("»"); }

// Large text as WCAG has it: 18 pt (24 px), or 14 pt (18.7 px) bold.
bool largeText(const TextRun& run) { return run.pixelSize >= 24 || (run.bold && run.pixelSize >= 18.66); }

// A control whose class is Qt's own and that paints its look through the
// style: a class of the studio's that paints itself is not one.
bool isStockControl(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  // QAbstractButton paints nothing itself: a class that shows as it is a
  // subclass of the studio's without its own meta-object, which paints.
  if (!QByteArray(m->className()).startsWith('Q') || m == &QAbstractButton::staticMetaObject) return false;
  // A combo box's open list.
  if (qstrcmp(m->className(), "QComboBoxPrivateContainer") == 0) return true;
  // A text field's icon (its search glass, its clear mark) is the icon it is
  // given, drawn with no shape of the platform around it.
  if (qstrcmp(m->className(), "QLineEditIconButton") == 0) return false;
  static const QMetaObject* const stock[] = {
      &QAbstractButton::staticMetaObject, &QComboBox::staticMetaObject, &QAbstractSlider::staticMetaObject,
      &QAbstractSpinBox::staticMetaObject, &QTabBar::staticMetaObject,  &QMenu::staticMetaObject,
      &QMenuBar::staticMetaObject,        &QProgressBar::staticMetaObject};
  for (const QMetaObject* base : stock)
    if (m->inherits(base)) return true;
  return false;
}

// A style sheet that dresses the control: its own, or one above it (or the
// application's) that names its class, a class it comes from, or its name.
bool styledBySheet(const QWidget* w) {
  if (!w->styleSheet().isEmpty()) return true;
  QStringList names;
  for (const QMetaObject* m = w->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
    names << QString::fromLatin1(m->className());
  if (!w->objectName().isEmpty()) names << QLatin1Char('#') + w->objectName();
  const auto names_it = [&](const QString& sheet) {
    for (const QString& name : std::as_const(names))
      if (sheet.contains(name)) return true;
    return false;
  };
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (!p->styleSheet().isEmpty() && names_it(p->styleSheet())) return true;
  return names_it(qApp->styleSheet());
}

// The part of `w` the window shows, in the window's points: its rectangle
// within every ancestor's.
QRect shownRect(const QWidget* w, const QWidget* window) {
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return r & window->rect();
}

// Dark at every place where the view's picture is lit; places the window
// hides (outside an ancestor, off the window) are passed over.
bool drawnBlack(const QImage& picture, const QWidget* view, const QWidget* window, const QList<QPointF>& lit) {
  const QRect shown = shownRect(view, window);
  const QPoint origin = view->mapTo(window, QPoint(0, 0));
  int seen = 0;
  for (const QPointF& at : lit) {
    const QPointF point(origin.x() + at.x() * view->width(), origin.y() + at.y() * view->height());
    if (!shown.contains(point.toPoint())) continue;
    const QPoint pixel = (point * 2).toPoint();
    if (!picture.rect().contains(pixel)) continue;
    ++seen;
    const QRgb px = picture.pixel(pixel);
    if (std::max({qRed(px), qGreen(px), qBlue(px)}) > 24) return false;
  }
  return seen > 0;
}

// Process-wide: for the same reason as above.
bool drawingForCheck = false;

}  // namespace

void noteStudioDrawn(const QWidget* widget) {
  if (gStudioDrawn && widget) gStudioDrawn->insert(widget);
}

bool lookCheckDrawing() { return drawingForCheck; }

void markPictureView(QWidget* widget) {
  if (widget) widget->setProperty(kPictureView, true);
}

void notePictureReady(QWidget* widget, bool ready) {
  if (widget && widget->property(kPictureReady).toBool() != ready) widget->setProperty(kPictureReady, ready);
}

void waitForPictures(QWidget* window, int ms) {
  QElapsedTimer waited;
  waited.start();
  const auto waiting = [window] {
    for (const QWidget* w : window->findChildren<QWidget*>())
      if (w->property(kPictureView).toBool() && w->isVisible() && !w->property(kPictureReady).toBool()) return true;
    return false;
  };
  while (waiting() && waited.elapsed() < ms) {
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec();
  }
}

void notePictureShown(const QWidget* widget, const QList<QPointF>& lit) {
  if (gLitPictures && widget && !lit.isEmpty()) gLitPictures->insert(widget, lit);
}

void noteDrawnTexts(const QWidget* view, const QList<DrawnText>& texts) {
  if (gDrawnTexts && view && !texts.isEmpty()) gDrawnTexts->insert(view, texts);
}

LookReport lookReport(QWidget* window, const QImage& picture) {
  PaintTracker tracker;
  QSet<const QWidget*> studioDrawn;
  QHash<const QWidget*, QList<QPointF>> lit;
  QHash<const QWidget*, QList<DrawnText>> drawn;
  RunDevice device(picture.size(), tracker);
  qApp->installEventFilter(&tracker);
  gStudioDrawn = &studioDrawn;
  gLitPictures = &lit;
  gDrawnTexts = &drawn;
  drawingForCheck = true;
  window->render(&device);
  drawingForCheck = false;
  gStudioDrawn = nullptr;
  gLitPictures = nullptr;
  gDrawnTexts = nullptr;
  qApp->removeEventFilter(&tracker);
  // The engine's texts in the views' pictures, in the window's device pixels
  // and cut to what of the view the window shows.
  for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
    auto* view = const_cast<QWidget*>(it.key());
    if (!view->isVisible()) continue;
    const QPoint origin = view->mapTo(window, QPoint(0, 0));
    const QRectF shown = QRectF(shownRect(view, window));
    for (const DrawnText& text : it.value()) {
      TextRun run;
      run.text = text.text;
      const QRectF box = text.box.translated(origin);
      run.box = QRectF(box.topLeft() * 2, box.size() * 2);
      run.clip = QRectF(shown.topLeft() * 2, shown.size() * 2);
      run.pen = text.color;
      run.pixelSize = text.pixelSize;
      run.bold = text.bold;
      run.widget = view;
      run.drawnIntoPicture = true;
      run.ground = text.ground;
      device.engine().runs.push_back(run);
    }
  }

  LookReport report;
  QStringList& findings = report.findings;
  QSet<QString> said;
  const auto say = [&](const QString& line) {
    if (!said.contains(line)) findings << line;
    said.insert(line);
  };
  QSet<QString> read;
  for (const TextRun& run : device.engine().runs) {
    QRectF seen = run.clip.isNull() ? run.box : run.box & run.clip;
    seen &= QRectF(picture.rect());
    if (seen.width() < 2 || seen.height() < 2 || hidden(window, run)) continue;
    const QString where = widgetName(run.widget);
    if (const QString line = QStringLiteral("«%1» · %2").arg(run.text.simplified(), where); !read.contains(line)) {
      read.insert(line);
      report.texts << line;
    }
    // Cut: the clip takes more than a sliver of the glyphs, with no bar to
    // scroll to the rest. The engine sets its texts inside their frames.
    if (!run.drawnIntoPicture && !showsTypedText(run.widget)) {
      const double cutX = run.box.width() - seen.width();
      const double cutY = run.box.height() - seen.height();
      if ((cutX > 4 && !scrollsThere(run.widget, Qt::Horizontal)) ||
          (cutY > run.box.height() * 0.3 && !scrollsThere(run.widget, Qt::Vertical)))
        say(QStringLiteral("cut · by its box · %1 · %2").arg(quoted(run.text), where));
      else if (cutsShownText(run.text))
        say(QStringLiteral("cut · shortened · %1 · %2").arg(quoted(run.text), where));
    }
    // Contrast: inactive controls are exempt, as WCAG has it, a menu's greyed entries too.
    if (!run.widget->isEnabled() || inactiveEntry(window, run)) continue;
    const auto background =
        backgroundIn(picture, seen.toAlignedRect(), run.drawnIntoPicture ? std::optional<QColor>(run.pen) : std::nullopt);
    if (!background) continue;
    const double alpha = run.pen.alphaF() * run.opacity;
    if (alpha <= 0.02) continue;
    const QColor bg = run.ground ? paintedOver(*run.ground, *background) : *background;
    QColor pen = run.pen;
    pen.setAlphaF(static_cast<float>(alpha));
    const QColor ink = paintedOver(pen, bg);
    const double ratio = contrastRatio(ink, bg);
    const double least = largeText(run) ? 3.0 : 4.5;
    if (ratio < least)
      say(QStringLiteral("contrast · %1:1 < %2 · %3 · %4")
              .arg(QString::number(ratio, 'f', 2), QString::number(least), quoted(run.text), where));
  }
  for (QWidget* w : std::as_const(tracker.painted))
    if (w->isVisible() && isStockControl(w) && !studioDrawn.contains(w) && !styledBySheet(w))
      say(QStringLiteral("native · %1 · %2").arg(QString::fromLatin1(w->metaObject()->className()), widgetName(w)));
  for (auto it = lit.cbegin(); it != lit.cend(); ++it)
    if (it.key()->isVisible() && drawnBlack(picture, it.key(), window, it.value()))
      say(QStringLiteral("black · picture · %1").arg(widgetName(it.key())));
  return report;
}

QStringList lookFindings(QWidget* window, const QImage& picture) { return lookReport(window, picture).findings; }

namespace {

QStringList plants() {
  return qEnvironmentVariable("PELLAVO_LOOK_PLANT").split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

void plantFaults(QWidget* window) {
  const QStringList asked = plants();
  if (asked.isEmpty() || window->findChild<QLabel*>(QString::fromLatin1(kPlanted))) return;
  int y = 8;
  const auto plant = [&](const QString& text, const QColor& colour) {
    auto* label = new QLabel(text, window);
    label->setObjectName(QString::fromLatin1(kPlanted));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setAutoFillBackground(true);
    label->adjustSize();
    label->move(8, y);
    label->show();
    label->raise();
    y += label->height() + 4;
  };
  const QPalette palette = window->palette();
  const QColor ground = palette.color(QPalette::Window);
  const QColor ink = palette.color(QPalette::WindowText);
  // A fifth of the way from the ground to the ink: about 1.5:1.
  if (asked.contains(QStringLiteral("contrast")))
    plant(QStringLiteral("Soluk bir not"), QColor::fromRgbF(ground.redF() * 0.8f + ink.redF() * 0.2f,
                                                             ground.greenF() * 0.8f + ink.greenF() * 0.2f,
                                                             ground.blueF() * 0.8f + ink.blueF() * 0.2f));
  if (asked.contains(QStringLiteral("english"))) plant(QStringLiteral("Settings"), ink);
  QApplication::processEvents();
}

void plantBlackPictures(QWidget* window, QImage& picture) {
  if (!plants().contains(QStringLiteral("black"))) return;
  QPainter p(&picture);
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->property(kPictureView).toBool() && w->isVisible()) p.fillRect(shownRect(w, window), Qt::black);
}

}  // namespace pellavo::gfx

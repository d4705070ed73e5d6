#include "app/shell/AppWindows.h"

#include "app/shell/RootView.h"
#include "app/shell/StudioMenus.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

QWidget* makePlaceholder(const QString& line) {
  auto* label = new QLabel(line);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName(QStringLiteral("placeholder"));
  return label;
}

QWidget* WindowContents::makeContentView(SwitcherModel&, WindowOpener&) {
  return makePlaceholder(localized("Stüdyo"));
}

QWidget* WindowContents::makeGateView(Gate) { return makePlaceholder(localized("Hesap")); }

QWidget* WindowContents::makeReviewWindow() { return makePlaceholder(localized("İnceleme")); }

QWidget* WindowContents::makeSceneEditor(SwitcherModel&, int inspectorWidth) {
  auto* editor = new QWidget;
  auto* row = new QHBoxLayout(editor);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(makePlaceholder(localized("Sahne Düzenleyici")), 1);
  auto* inspector = makePlaceholder(localized("Denetçi"));
  inspector->setObjectName(QStringLiteral("inspector"));
  inspector->setFixedWidth(inspectorWidth);
  row->addWidget(inspector);
  return editor;
}

WindowOpener::WindowOpener(SwitcherModel& sw, WindowContents& contents, const QLocale& locale, const Defaults& defaults,
                           QObject* parent)
    : QObject(parent), sw_(sw), contents_(contents), locale_(locale), defaults_(defaults) {}

WindowOpener::~WindowOpener() {
  for (const QPointer<QWidget>& window : std::as_const(windows_)) delete window.data();
}

QWidget* WindowOpener::open(const QString& id) {
  if (QWidget* existing = windows_.value(id)) {
    existing->show();
    existing->raise();
    existing->activateWindow();
    return existing;
  }
  QWidget* content = nullptr;
  QString title;
  QSize size;
  if (id == QLatin1String("review")) {
    content = contents_.makeReviewWindow();
    title = localized("İnceleme");
    size = QSize(1000, 700);
  } else if (id == QLatin1String("editor")) {
    const int width = static_cast<int>(readSetting(defaults_, keys::editorInspectorWidth));
    content = contents_.makeSceneEditor(sw_, width);
    title = localized("Sahne Düzenleyici");
    size = QSize(1400, 860);
  } else {
    return nullptr;
  }
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setObjectName(id);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(title);
  window->setLocale(locale_);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  window->resize(size);
  windows_.insert(id, window);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

MainWindow::MainWindow(SwitcherModel& sw, const ShellServices& neighbours, WindowContents& contents, WindowOpener& opener,
                       const QLocale& locale, Defaults* frames)
    : frames_(frames) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Pellavo"));
  setLocale(locale);
  setMinimumSize(1040, 700);
  resize(1400, 880);
  // Centred on the screen, so each start opens it in the same place rather than where the window manager finds room.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + std::max(0, (area.width() - width()) / 2), area.y() + std::max(0, (area.height() - height()) / 2));
  }
  root_ = new RootView(sw, neighbours, contents, opener, this);
  setCentralWidget(root_);
  menus_ = new StudioMenus(menuBar(), sw, neighbours, this);
  restoreFrame();
}

void MainWindow::restoreFrame() {
  if (!frames_) return;
  const auto o = findSetting(*frames_, keys::mainWindowFrame);
  if (!o) return;
  const QRect r(o->value(QLatin1String("x")).toInt(), o->value(QLatin1String("y")).toInt(),
                o->value(QLatin1String("width")).toInt(), o->value(QLatin1String("height")).toInt());
  // A frame on a screen that is gone keeps its size, centred on the screen there is.
  if (r.width() > 0 && r.height() > 0) {
    if (QGuiApplication::screenAt(r.center())) {
      setGeometry(r);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      resize(std::min(r.width(), area.width()), std::min(r.height(), area.height()));
      move(area.x() + std::max(0, (area.width() - width()) / 2), area.y() + std::max(0, (area.height() - height()) / 2));
    }
  }
  if (o->value(QLatin1String("maximized")).toBool()) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::saveFrame() {
  // A minimised window keeps the frame it had before; one not shown yet has nothing to say.
  if (!frames_ || !isVisible() || isMinimized()) return;
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  QJsonObject o{{QStringLiteral("x"), r.x()},
                {QStringLiteral("y"), r.y()},
                {QStringLiteral("width"), r.width()},
                {QStringLiteral("height"), r.height()}};
  if (isMaximized()) o.insert(QStringLiteral("maximized"), true);
  if (findSetting(*frames_, keys::mainWindowFrame) != o) (void)writeSetting(*frames_, keys::mainWindowFrame, o);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  saveFrame();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) saveFrame();
}

}  // namespace pellavo

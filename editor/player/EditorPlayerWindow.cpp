/*
 * Owns the player and lays its view over the thumbnail strip, both of which hold a reference to
 * that player. Closing or destroying the window closes the player, so close() may run twice.
 */
#include "editor/player/EditorPlayerWindow.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/player/EditorPlayerView.h"
#include "editor/player/EditorStrip.h"
#include "support/Localized.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QVBoxLayout>

namespace pellavo {

EditorPlayerWindow::EditorPlayerWindow(EditorDocument& doc, std::optional<AudioDevice> device, QWidget* parent)
    : QWidget(parent, Qt::Window), player_(std::make_unique<EditorPlayer>(doc, std::move(device))) {
  setObjectName(QStringLiteral("editorPlayerWindow"));
  const QString title = doc.projectTitle().isEmpty() ? QFileInfo(doc.folder()).completeBaseName() : doc.projectTitle();
  setWindowTitle(localized("Düzenleme: %@", title));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  view_ = new EditorPlayerView(*player_, this);
  column->addWidget(view_, 1);
  strip_ = new EditorStrip(*player_, this);
  column->addWidget(strip_);
  // Focus given to the window lands on the view, which handles the transport keys.
  setFocusProxy(view_);
  setAutoFillBackground(true);
  setDark(true);
  resize(960, 660);
}

// Left to QWidget, the children would be deleted only after the player_ member is gone, so they
// are deleted by hand while it still exists.
EditorPlayerWindow::~EditorPlayerWindow() {
  // The view and the strip read the player: they go first.
  delete view_;
  delete strip_;
  player_->close();
}

void EditorPlayerWindow::setDark(bool dark) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x16, 0x18) : QColor(0xf1, 0xf1, 0xf4));
  setPalette(palette);
  view_->setDark(dark);
  strip_->setDark(dark);
}

void EditorPlayerWindow::closeEvent(QCloseEvent* event) {
  player_->close();
  QWidget::closeEvent(event);
}

}  // namespace pellavo

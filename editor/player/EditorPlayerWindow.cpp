#include "editor/player/EditorPlayerWindow.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/player/EditorPlayerView.h"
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
  column->addWidget(view_);
  setFocusProxy(view_);
  resize(960, 570);
}

EditorPlayerWindow::~EditorPlayerWindow() {
  // The view reads the player: it goes first.
  delete view_;
  player_->close();
}

void EditorPlayerWindow::closeEvent(QCloseEvent* event) {
  player_->close();
  QWidget::closeEvent(event);
}

}  // namespace pellavo

#include "app/shell/Neighbours.h"

#include "studio/sceneeditor/EditorWindows.h"
#include "support/Localized.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace pellavo {

bool EditorToolsModel::isEditorWindow(const QWidget* window) const {
  // Editors register their windows (the main window too, while it edits
  // inline); the editor window made by the shell carries its identifier as its name.
  return window && (pellavo::isEditorWindow(window) || window->objectName() == QLatin1String("editor"));
}

bool EditorToolsModel::isEditorFocused() const {
  if (!isEditorWindow(QApplication::activeWindow())) return false;
  QWidget* focus = QApplication::focusWidget();
  return !(qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus));
}

QCoro::Task<> StartServices::playLaunchFilm() { co_return; }
QCoro::Task<> StartServices::loadModerationScopes() { co_return; }

ShellServices ShellServices::withNullForms() const {
  static AccountModel account;
  static ReviewModel review;
  static CrashModel crash;
  static AudioModel audio;
  static StartServices services;
  static EditorToolsModel editorTools;
  static ServerModel remote;
  static ServerModel control;
  static StreamPlansModel plans;
  ShellServices out = *this;
  if (!out.account) out.account = &account;
  if (!out.review) out.review = &review;
  if (!out.crash) out.crash = &crash;
  if (!out.audio) out.audio = &audio;
  if (!out.services) out.services = &services;
  if (!out.editorTools) out.editorTools = &editorTools;
  if (!out.remote) out.remote = &remote;
  if (!out.control) out.control = &control;
  if (!out.plans) out.plans = &plans;
  return out;
}

}  // namespace pellavo

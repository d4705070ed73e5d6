#pragma once
// The notices between an editor window's views, each naming the document it
// is meant for; a view acts only on those of its own document. The window's
// view owns them and hands them to its panels.

#include <QObject>

namespace pellavo {

class EditorDocument;

class EditorNotices final : public QObject {
  Q_OBJECT
 signals:
  void fit(EditorDocument* doc);     // the timeline zooms to fit
  void exportAsked(EditorDocument* doc);
  void shorts(EditorDocument* doc);  // the shorts panel opens over the document's window
  void importAudio(EditorDocument* doc);  // the timeline's music import
  // "pellavo.editor.captionText": an inspector showing the document's captions opens their text editor.
  void captionText(EditorDocument* doc);
};

}  // namespace pellavo

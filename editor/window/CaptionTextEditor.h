#pragma once
// The caption text editor: every caption line of the edit as an editable row
// with the story time it is heard at (a press there moves the playhead), and
// find and replace over all caption words. It is the content of an in-window
// sheet over the editor window. Every change goes through the document, so it
// is one undo step and saved like any other edit; the timing of a line stays.
// `CaptionLineField` is the one-line editor of the caption line the inspector
// shows.

#include "studio/widgets/Palette.h"

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;

namespace pellavo {

class EditorDocument;

// The style sheet of the editor's rounded-border text fields ("QLineEdit", "QPlainTextEdit").
QString editorFieldStyle(const char* type, const PanelTones& p);

// A caption text field of one to three lines: Return and the loss of focus
// commit its text, changed or not (the document ignores an unchanged one).
class CaptionLineField final : public QPlainTextEdit {
  Q_OBJECT
 public:
  CaptionLineField(const QString& text, std::function<void(const QString&)> commit, PanelTones p,
                   QWidget* parent = nullptr);
  QString text() const { return toPlainText(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void fitHeight();
  std::function<void(const QString&)> commit_;
};

class CaptionTextEditor final : public QWidget {
  Q_OBJECT
 public:
  // One row: the line's first word index and text as its identity (so a row
  // whose text changes is made anew), its word indices, and where it is heard.
  struct Line {
    QString id;
    std::vector<int64_t> indices;
    QString text;
    double at = 0;
    bool operator==(const Line&) const = default;
  };
  // The caption phrases whose first word a clip of the captioned media shows
  // at a speed of at most 1.5, placed on the story through the first such clip.
  static std::vector<Line> lines(const EditorDocument& doc);
  // "m:ss.s" of a story time.
  static QString timeText(double at);

  // `dismissed` runs when the editor asks to close ("Bitti").
  CaptionTextEditor(EditorDocument& doc, PanelTones p, std::function<void()> dismissed, QWidget* parent = nullptr);
  ~CaptionTextEditor() override;

  // Replace all with the two fields' texts; the result line shows what it did.
  void replaceAll();
  const std::optional<QString>& info() const { return info_; }
  const PanelTones& panelTones() const { return p_; }
  QLineEdit* findField() const { return find_; }
  QLineEdit* replacementField() const { return replacement_; }
  QAbstractButton* replaceButton() const { return replace_; }
  QAbstractButton* doneButton() const { return done_; }
  QListView* list() const { return list_; }
  // The rows follow the document a moment after it changes; this follows it now (tests).
  void refresh();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Model;
  EditorDocument& doc_;
  PanelTones p_;
  std::function<void()> dismissed_;
  std::optional<QString> info_;
  QLineEdit* find_ = nullptr;
  QLineEdit* replacement_ = nullptr;
  QAbstractButton* replace_ = nullptr;
  QAbstractButton* done_ = nullptr;
  QLabel* infoLabel_ = nullptr;
  QListView* list_ = nullptr;
  Model* model_ = nullptr;
  bool refreshPending_ = false;
};

}  // namespace pellavo

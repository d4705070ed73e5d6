#pragma once
// The editor window's right-hand column: the inspector of the one selected
// timeline item, a count when several are selected, the project's own
// settings when none is. It keeps no state of its own: the column is built
// from the document whenever the selection or the edit changes (while a
// slider is dragged its rows are only fed new values, so the drag goes on),
// and every change goes through the document's transaction and operations,
// so it is one undo step, or one per slider drag through `coalesce`. The
// sections it picks from are its base, `InspectorSections`.

#include "editor/inspector/InspectorSections.h"
#include "studio/widgets/Palette.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class QLabel;
class QPixmap;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace pellavo {

class EditorInspector final : public InspectorSections {
  Q_OBJECT
 public:
  // `notices`: its window's, which ask it for the captions' text editor; `folds`: the sections shut, which every
  // inspector of the studio shares; `studio`: the running studio's switcher, whose scenes a scene clip's layout
  // chooses from (none: no scenes to choose).
  EditorInspector(EditorDocument& doc, PanelTones p, EditorNotices& notices, InspectorFolds& folds,
                  Switcher* studio, QWidget* parent = nullptr);
  ~EditorInspector() override;

  void setPaletteOf(PanelTones p);

  // "çok" for several items, "proje" for none, else the item's own text.
  static QString identityKey(const QSet<EditorItem>& selection);
  QString identityKey() const;
  QScrollArea* scrollArea() const { return scroll_; }

  // The inspectors of the kinds reached through `extension`: the moment, filter
  // layer, page view, stream card and caption line inspectors and the project's
  // captions section are built in; another part of the editor may install the
  // others on this inspector, whose selection shows an empty column until it does.
  enum class Extension { moment, overlay, title, filterLayer, pageView, streamCard, captionLine, projectCaptions };
  using ExtensionBuilder = std::function<void(EditorInspector&, QVBoxLayout* column, const EditorItem& item)>;
  void installExtension(Extension kind, ExtensionBuilder build);
  // Which extension a title item goes to.
  static Extension titleExtension(const std::optional<EditorEdit::TitleItem>& title);
  // Builds an installed extension into the column; nothing when none is installed.
  void extension(Extension kind, QVBoxLayout* column, const EditorItem& item);

  // The sections of the selection: one item's inspector, the count of several, the project.
  void selectionContent(QVBoxLayout* column);

 private:
  // A build once the events of now are done; what the sections reach as `scheduleBuild`.
  void askBuild();
  void build();
  bool dragging() const;
  void crossFade(const QPixmap& old);

  QScrollArea* scroll_ = nullptr;
  QLabel* fading_ = nullptr;
  QTimer* buildTimer_ = nullptr;
  QString builtKey_;
  bool built_ = false;
  bool pending_ = false;
  // An installed extension takes the place of the inspector built in for its kind.
  QHash<int, ExtensionBuilder> extensions_;
  bool installed(Extension kind) const;
};

}  // namespace pellavo

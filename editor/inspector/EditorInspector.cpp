/*
 * Keeps a scrolling column of controls in step with the editor's selection and document by
 * throwing the column away and making it again. Signals from the document, the folds and the
 * studio's scene list only ask for a build, and a zero timer merges them into one. The build picks
 * the sections for the selected item, swaps the content in, keeps the scroll position for the same
 * item and fades when the item changes. While a control is in use the build is held back: the
 * existing rows are fed new values, and the release, a closing menu or a field losing focus brings
 * the build about.
 */
#include "editor/inspector/EditorInspector.h"

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorFolds.h"
#include "platform/gfx/UiFont.h"
#include "engine/switcher/Switcher.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// Makes a text that tells one selected item from another, such as "caption(12)". The names are
// indexed by the enum's value, so their order must follow EditorItem::Kind. Audio adds its text to
// the id, so two audio items with the same id stay distinct.
QString itemText(const EditorItem& item) {
  static const char* const names[] = {"clip", "moment", "look", "transition", "audio", "music", "overlay", "title", "caption"};
  const QString id = item.id.toString(QUuid::WithoutBraces).toUpper();
  QString payload;
  switch (item.kind) {
    case EditorItem::Kind::moment: payload = item.text; break;
    case EditorItem::Kind::audio: payload = id + QLatin1Char(',') + item.text; break;
    case EditorItem::Kind::caption: payload = QString::number(item.index); break;
    default: payload = id;
  }
  return QString::fromLatin1(names[int(item.kind)]) + QLatin1Char('(') + payload + QLatin1Char(')');
}

// Ends a slider's drag as the build after it: the rows were only fed values while it lasted.
class DragEnd final : public QObject {
 public:
  // The slider is both parent and timer context, so a filter and its pending call vanish along
  // with the slider.
  DragEnd(std::function<void()> ended, QObject* parent) : QObject(parent), ended_(std::move(ended)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // A filter sees the release before the slider does; run at once, the build would still find
    // the slider dragging and be held back again.
    if (e->type() == QEvent::MouseButtonRelease) QTimer::singleShot(0, parent(), ended_);
    return false;
  }

 private:
  std::function<void()> ended_;
};

}  // namespace

// The base class gets two hooks here: one asks for a build, the other carries out a waiting one.
// The first build is run directly, so the panel has content as soon as it exists.
EditorInspector::EditorInspector(EditorDocument& doc, PanelTones p, EditorNotices& notices, InspectorFolds& folds,
                                 Switcher* studio, QWidget* parent)
    : InspectorSections(doc, p, notices, folds, studio, parent) {
  schedule_ = [this] { askBuild(); };
  // Does nothing unless a build is waiting, so leaving a field without any change costs no
  // rebuild.
  settle_ = [this] {
    if (pending_) build();
  };
  setObjectName(QStringLiteral("editorInspector"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // the editor's keys stay with the window
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  buildTimer_ = new QTimer(this);
  buildTimer_->setSingleShot(true);
  // Zero means the next turn of the event loop, so a change that emits several signals in a row
  // leads to one build.
  buildTimer_->setInterval(0);
  connect(buildTimer_, &QTimer::timeout, this, &EditorInspector::build);
  connect(&doc_, &EditorDocument::revisionChanged, this, &EditorInspector::askBuild);
  connect(&doc_, &EditorDocument::selectionChanged, this, &EditorInspector::askBuild);
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorInspector::askBuild);
  // A moving playhead sends many signals; they count only if a section of the current column has
  // asked to follow it.
  connect(&doc_, &EditorDocument::playheadChanged, this, [this] {
    if (followsPlayhead_) askBuild();
  });
  connect(&folds_, &InspectorFolds::changed, this, &EditorInspector::askBuild);
  // "Sahne düzeni" lists the running studio's scenes.
  if (studio) connect(&studio->sceneList(), &SceneList::scenesChanged, this, &EditorInspector::askBuild);
  build();
}

EditorInspector::~EditorInspector() = default;

// Two palettes count as the same when their darkness agrees, so a repeated call with the same
// appearance does not rebuild.
void EditorInspector::setPaletteOf(PanelTones p) {
  if (p.dark() == p_.dark() && built_) return;
  p_ = p;
  askBuild();
}

// All selections of two or more items share one key, and so do all empty ones, so adding a third
// item to two neither fades nor resets the scroll position. The static form works on a given set,
// the other on the document's.
QString EditorInspector::identityKey(const QSet<EditorItem>& selection) {
  if (selection.size() >= 2) return QStringLiteral("çok");
  if (selection.isEmpty()) return QStringLiteral("proje");
  return itemText(*selection.begin());
}

QString EditorInspector::identityKey() const { return identityKey(doc_.selection()); }

// A later builder for the same kind replaces the earlier one. Nothing is rebuilt here, so it shows
// from the next build on.
void EditorInspector::installExtension(Extension kind, ExtensionBuilder build) {
  extensions_[int(kind)] = std::move(build);
}

// An entry holding an empty function counts as not installed.
bool EditorInspector::installed(Extension kind) const {
  const auto found = extensions_.constFind(int(kind));
  return found != extensions_.constEnd() && *found;
}

// The order decides when a title carries more than one of these parts: adjust comes before page,
// and page before card. No title at all gives the plain title kind.
EditorInspector::Extension EditorInspector::titleExtension(const std::optional<EditorEdit::TitleItem>& title) {
  if (title && title->adjust) return Extension::filterLayer;
  if (title && title->page) return Extension::pageView;
  if (title && title->card) return Extension::streamCard;
  return Extension::title;
}

// The kinds in the switch are built by this class and return there, so a builder installed for one
// of them is not called. The others go to the installed builder, and without one the column stays
// empty.
void EditorInspector::extension(Extension kind, QVBoxLayout* column, const EditorItem& item) {
  switch (kind) {
    case Extension::moment: return momentInspector(column, item.text);
    case Extension::filterLayer: return filterSection(column, item.id);
    case Extension::pageView: return pageSection(column, item.id);
    case Extension::streamCard: return cardSection(column, item.id);
    case Extension::captionLine: return captionLineInspector(column, item.index);
    case Extension::projectCaptions: return captionSection(column);
    default: break;
  }
  const auto found = extensions_.constFind(int(kind));
  if (found != extensions_.constEnd() && *found) (*found)(*this, column, item);
}

// The flag outlives the timer: if the build is held back, it stays set and lets settle_ finish the
// work later.
void EditorInspector::askBuild() {
  pending_ = true;
  buildTimer_->start();
}

// True while a rebuild would disturb the user. Despite the name it covers more than sliders: open
// menus, focused text fields and widgets that carry the "holdsInspector" property count as well.
bool EditorInspector::dragging() const {
  if (!content_) return false;
  // An open menu of a picker is held like a drag: rebuilt, it would close under the pointer.
  for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
    if (w == content_) return true;
  // So is a text being typed: while the last change is its own typing, or
  // while a field of the same selection has focus (rebuilt, it would lose the
  // caret); and a control that says it is in use (an open colour panel):
  // rebuilt, it would close.
  if (QWidget* focus = QApplication::focusWidget(); focus && content_->isAncestorOf(focus)) {
    // A field with this property is held only while the document is still at the revision its own
    // typing produced. If typing led to revision 41 and an undo makes it 42, the field gives way
    // to the new content.
    const QVariant typed = focus->property("typedRevision");
    if (typed.isValid()) {
      if (typed.toInt() == doc_.revision()) return true;
    } else if (identityKey() == builtKey_ &&
               (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))) {
      return true;
    }
  }
  const auto held = content_->findChildren<QWidget*>();
  if (std::any_of(held.begin(), held.end(), [](const QWidget* w) { return w->property("holdsInspector").toBool(); }))
    return true;
  const auto sliders = content_->findChildren<StudioSlider*>();
  return std::any_of(sliders.begin(), sliders.end(), [](const StudioSlider* s) { return s->dragging(); });
}

// Everything that depends on the old column, its picture and scroll position, is taken first; then
// the shared state is cleared, the new column filled and swapped in, and last the scroll position
// or the fade applied.
void EditorInspector::build() {
  buildTimer_->stop();
  // This path returns before pending_ is cleared, so the build remains owed.
  if (built_ && dragging()) {
    // The dragged slider must live on: its rows take the new values, the build waits for the release.
    for (const auto& refresh : refreshers_) refresh();
    return;
  }
  pending_ = false;
  const QString key = identityKey();
  // Fades only from one item to another: not on the first build, not for a change within the same
  // item, and not when motion is switched off.
  const bool fade = built_ && key != builtKey_ && content_ && !StudioMotion::instant();
  QPixmap old;
  if (fade) old = scroll_->viewport()->grab();
  const int scrollY = key == builtKey_ ? scroll_->verticalScrollBar()->value() : 0;

  // These members describe the column being replaced, and the refreshers reach into its rows. They
  // must be emptied before selectionContent, which fills them again through the sections.
  refreshers_.clear();
  followsPlayhead_ = false;
  headerTitle_.clear();
  headerSubtitle_.clear();
  sections_.clear();
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("inspectorContent"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  selectionContent(column);
  toggled_.reset();
  column->addStretch(1);
  // deleteLater, because the build may have been set off from within a control of the old column,
  // which must survive until its own event is finished.
  if (QWidget* previous = scroll_->takeWidget()) previous->deleteLater();
  scroll_->setWidget(body);
  body->setAutoFillBackground(false);  // the panel behind shows through; setWidget turned it on
  content_ = body;
  builtKey_ = key;
  built_ = true;
  // The sliders are new with each column, so each needs its filter again.
  for (StudioSlider* s : body->findChildren<StudioSlider*>())
    s->installEventFilter(new DragEnd([this] { askBuild(); }, s));
  // An open menu holds the build back, so its closing has to ask for one.
  for (QMenu* menu : body->findChildren<QMenu*>()) connect(menu, &QMenu::aboutToHide, this, &EditorInspector::askBuild);
  if (scrollY) {
    // Without a size of its own yet, the new column would leave the scroll bar with too short a
    // range, and the old position would be cut off.
    body->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrollY);
  }
  if (fade) crossFade(old);
}

// Lays a picture of the old column over the scroll area and fades it out while the real new column
// fades in below.
void EditorInspector::crossFade(const QPixmap& old) {
  // A fade still running from an earlier change is cut short, so there is at most one picture on
  // top.
  delete fading_;
  fading_ = new QLabel(this);
  fading_->setObjectName(QStringLiteral("inspectorFade"));
  fading_->setPixmap(old);
  fading_->setGeometry(scroll_->geometry());
  // Clicks pass through the picture, so the new controls can be used during the fade.
  fading_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* oldEffect = new QGraphicsOpacityEffect(fading_);
  fading_->setGraphicsEffect(oldEffect);
  fading_->show();
  fading_->raise();
  auto* newEffect = new QGraphicsOpacityEffect(content_);
  newEffect->setOpacity(0);
  content_->setGraphicsEffect(newEffect);
  // Another build or fade can delete either widget while the animation runs, so each step checks
  // both through weak pointers.
  QPointer<QLabel> label = fading_;
  QPointer<QWidget> fresh = content_;
  animate(this, "crossFade", 0.0, 1.0, StudioMotion::quick, [this, label, fresh](const QVariant& v) {
    const double t = v.toDouble();
    if (label) static_cast<QGraphicsOpacityEffect*>(label->graphicsEffect())->setOpacity(1 - t);
    if (fresh && fresh->graphicsEffect()) static_cast<QGraphicsOpacityEffect*>(fresh->graphicsEffect())->setOpacity(t);
    if (t >= 1) {
      // Removing the effect lets the column paint directly again instead of through an off-screen
      // picture.
      if (fresh) fresh->setGraphicsEffect(nullptr);
      if (label) label->deleteLater();
      // Cleared only if it still points at this fade's label; a newer fade keeps its own.
      if (label == fading_) fading_ = nullptr;
    }
  });
}

// Chooses the sections by the number of selected items and then by kind. Past the first two tests
// the set holds exactly one item, which is why taking its first element is enough.
void EditorInspector::selectionContent(QVBoxLayout* column) {
  const QSet<EditorItem>& selection = doc_.selection();
  if (selection.size() >= 2) return multiSelectionHeader(column);
  if (selection.isEmpty()) return projectInspector(column);
  const EditorItem item = *selection.begin();
  const EditorTimeline& t = doc_.timeline();
  switch (item.kind) {
    case EditorItem::Kind::clip: {
      // Stays empty if the timeline has no such clip; clipSection then adds nothing.
      std::optional<EditorClip> row;
      for (const EditorClip& c : t.clips)
        if (c.id == item.id) {
          row = c;
          break;
        }
      return clipSection(column, row, item.id);
    }
    case EditorItem::Kind::look: {
      std::optional<EditorLookClip> row;
      for (const EditorLookClip& r : t.lookClips)
        if (r.item == item.id) {
          row = r;
          break;
        }
      // The look and its timeline row are looked up separately, and the id goes along as well, so
      // the section can be asked for even if one of them is missing.
      return lookSection(column, doc_.lookItem(item.id), row, item.id);
    }
    case EditorItem::Kind::transition: return transitionInspector(column, item.id);
    case EditorItem::Kind::audio: return audioSection(column, item.id, item.text);
    case EditorItem::Kind::music: return musicSection(column, item.id);
    case EditorItem::Kind::moment: return extension(Extension::moment, column, item);
    case EditorItem::Kind::overlay:
      // An installed overlay builder takes the place of the built-in section.
      return installed(Extension::overlay) ? extension(Extension::overlay, column, item) : overlaySection(column, item.id);
    case EditorItem::Kind::title: {
      // Filter layers, pages and cards are all stored as titles; titleExtension tells them apart,
      // and what is left is an ordinary title.
      const Extension kind = titleExtension(doc_.titleItem(item.id));
      return kind == Extension::title ? titleInspector(column, item.id) : extension(kind, column, item);
    }
    case EditorItem::Kind::caption: return extension(Extension::captionLine, column, item);
  }
}

}  // namespace pellavo

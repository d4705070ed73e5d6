#include "editor/inspector/EditorInspector.h"

#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/InspectorKit.h"
#include "platform/gfx/UiFont.h"
#include "engine/switcher/Switcher.h"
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

QHash<int, EditorInspector::ExtensionBuilder>& extensions() {
  static QHash<int, EditorInspector::ExtensionBuilder> table;
  return table;
}

// An installed extension takes the place of the inspector built in for its kind.
bool installed(EditorInspector::Extension kind) {
  const auto found = extensions().constFind(int(kind));
  return found != extensions().constEnd() && *found;
}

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
  DragEnd(std::function<void()> ended, QObject* parent) : QObject(parent), ended_(std::move(ended)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) QTimer::singleShot(0, parent(), ended_);
    return false;
  }

 private:
  std::function<void()> ended_;
};

}  // namespace

EditorInspector::EditorInspector(EditorDocument& doc, EditorPalette p, QWidget* parent)
    : QWidget(parent), doc_(doc), p_(p), folds_(InspectorFolds::shared()) {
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
  buildTimer_->setInterval(0);
  connect(buildTimer_, &QTimer::timeout, this, &EditorInspector::build);
  connect(&doc_, &EditorDocument::revisionChanged, this, &EditorInspector::scheduleBuild);
  connect(&doc_, &EditorDocument::selectionChanged, this, &EditorInspector::scheduleBuild);
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorInspector::scheduleBuild);
  connect(&doc_, &EditorDocument::playheadChanged, this, [this] {
    if (followsPlayhead_) scheduleBuild();
  });
  connect(&folds_, &InspectorFolds::changed, this, &EditorInspector::scheduleBuild);
  // "Sahne düzeni" lists the running studio's scenes.
  if (Switcher* studio = Switcher::current())
    connect(&studio->sceneList(), &SceneList::scenesChanged, this, &EditorInspector::scheduleBuild);
  build();
}

EditorInspector::~EditorInspector() = default;

void EditorInspector::setPaletteOf(EditorPalette p) {
  if (p.dark == p_.dark && built_) return;
  p_ = p;
  scheduleBuild();
}

QString EditorInspector::identityKey(const QSet<EditorItem>& selection) {
  if (selection.size() >= 2) return QStringLiteral("çok");
  if (selection.isEmpty()) return QStringLiteral("proje");
  return itemText(*selection.begin());
}

QString EditorInspector::identityKey() const { return identityKey(doc_.selection()); }

void EditorInspector::installExtension(Extension kind, ExtensionBuilder build) {
  extensions()[int(kind)] = std::move(build);
}

EditorInspector::Extension EditorInspector::titleExtension(const std::optional<EditorEdit::TitleItem>& title) {
  if (title && title->adjust) return Extension::filterLayer;
  if (title && title->page) return Extension::pageView;
  if (title && title->card) return Extension::streamCard;
  return Extension::title;
}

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
  const auto found = extensions().constFind(int(kind));
  if (found != extensions().constEnd() && *found) (*found)(*this, column, item);
}

void EditorInspector::scheduleBuild() {
  pending_ = true;
  buildTimer_->start();
}

void EditorInspector::settle() {
  if (pending_) build();
}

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

void EditorInspector::build() {
  buildTimer_->stop();
  if (built_ && dragging()) {
    // The dragged slider must live on: its rows take the new values, the build waits for the release.
    for (const auto& refresh : refreshers_) refresh();
    return;
  }
  pending_ = false;
  const QString key = identityKey();
  const bool fade = built_ && key != builtKey_ && content_ && !StudioMotion::instant();
  QPixmap old;
  if (fade) old = scroll_->viewport()->grab();
  const int scrollY = key == builtKey_ ? scroll_->verticalScrollBar()->value() : 0;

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
  if (QWidget* previous = scroll_->takeWidget()) previous->deleteLater();
  scroll_->setWidget(body);
  body->setAutoFillBackground(false);  // the panel behind shows through; setWidget turned it on
  content_ = body;
  builtKey_ = key;
  built_ = true;
  for (StudioSlider* s : body->findChildren<StudioSlider*>())
    s->installEventFilter(new DragEnd([this] { scheduleBuild(); }, s));
  for (QMenu* menu : body->findChildren<QMenu*>()) connect(menu, &QMenu::aboutToHide, this, &EditorInspector::scheduleBuild);
  if (scrollY) {
    body->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrollY);
  }
  if (fade) crossFade(old);
}

void EditorInspector::crossFade(const QPixmap& old) {
  delete fading_;
  fading_ = new QLabel(this);
  fading_->setObjectName(QStringLiteral("inspectorFade"));
  fading_->setPixmap(old);
  fading_->setGeometry(scroll_->geometry());
  fading_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* oldEffect = new QGraphicsOpacityEffect(fading_);
  fading_->setGraphicsEffect(oldEffect);
  fading_->show();
  fading_->raise();
  auto* newEffect = new QGraphicsOpacityEffect(content_);
  newEffect->setOpacity(0);
  content_->setGraphicsEffect(newEffect);
  QPointer<QLabel> label = fading_;
  QPointer<QWidget> fresh = content_;
  animate(this, "crossFade", 0.0, 1.0, StudioMotion::quick, [this, label, fresh](const QVariant& v) {
    const double t = v.toDouble();
    if (label) static_cast<QGraphicsOpacityEffect*>(label->graphicsEffect())->setOpacity(1 - t);
    if (fresh && fresh->graphicsEffect()) static_cast<QGraphicsOpacityEffect*>(fresh->graphicsEffect())->setOpacity(t);
    if (t >= 1) {
      if (fresh) fresh->setGraphicsEffect(nullptr);
      if (label) label->deleteLater();
      if (label == fading_) fading_ = nullptr;
    }
  });
}

void EditorInspector::selectionContent(QVBoxLayout* column) {
  const QSet<EditorItem>& selection = doc_.selection();
  if (selection.size() >= 2) return multiSelectionHeader(column);
  if (selection.isEmpty()) return projectInspector(column);
  const EditorItem item = *selection.begin();
  const EditorTimeline& t = doc_.timeline();
  switch (item.kind) {
    case EditorItem::Kind::clip: {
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
      return lookSection(column, doc_.lookItem(item.id), row, item.id);
    }
    case EditorItem::Kind::transition: return transitionInspector(column, item.id);
    case EditorItem::Kind::audio: return audioSection(column, item.id, item.text);
    case EditorItem::Kind::music: return musicSection(column, item.id);
    case EditorItem::Kind::moment: return extension(Extension::moment, column, item);
    case EditorItem::Kind::overlay:
      return installed(Extension::overlay) ? extension(Extension::overlay, column, item) : overlaySection(column, item.id);
    case EditorItem::Kind::title: {
      const Extension kind = titleExtension(doc_.titleItem(item.id));
      return kind == Extension::title ? titleInspector(column, item.id) : extension(kind, column, item);
    }
    case EditorItem::Kind::caption: return extension(Extension::captionLine, column, item);
  }
}

// ---- Shared blocks.

void EditorInspector::itemHeader(QVBoxLayout* column, const QString& title, const QString& subtitle) {
  headerTitle_ = title;
  headerSubtitle_ = subtitle;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("itemHeader"));
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(18, 15, 18, 12);
  lines->setSpacing(2);
  QLabel* t = inspector::text(title, 13.5, p_.text(), true, true);
  t->setObjectName(QStringLiteral("headerTitle"));
  // At most two lines.
  t->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(t->font()).lineSpacing())) + 1);
  lines->addWidget(t);
  QLabel* s = inspector::text(subtitle, 11, inspector::secondary(p_));
  s->setObjectName(QStringLiteral("headerSubtitle"));
  lines->addWidget(s);
  column->addWidget(box);
}

void EditorInspector::foldSection(QVBoxLayout* column, const QString& title,
                                  const std::function<void(QVBoxLayout*)>& content) {
  sections_ << title;
  const bool open = folds_.isOpen(title);
  auto* outer = new QWidget;
  outer->setObjectName(QStringLiteral("fold:") + title);
  auto* margins = new QVBoxLayout(outer);
  margins->setContentsMargins(8, 0, 8, 6);
  auto* card = new inspector::FoldCard(p_);
  margins->addWidget(card);
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(12, 10, 12, 10);
  inner->setSpacing(9);
  auto* header = new inspector::FoldHeader(title, open, p_);
  header->setObjectName(QStringLiteral("foldHeader:") + title);
  QPointer<QWidget> bodyBox;
  if (open) {
    bodyBox = new QWidget;
    bodyBox->setObjectName(QStringLiteral("foldBody:") + title);
    auto* body = new QVBoxLayout(bodyBox);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(9);
    content(body);
  }
  connect(header, &QAbstractButton::clicked, this, [this, title, bodyBox] {
    toggled_ = title;
    shutting_ = bodyBox ? bodyBox->grab() : QPixmap();
    folds_.toggle(title);
  });
  inner->addWidget(header);
  if (bodyBox) inner->addWidget(bodyBox);
  // The section the user just turned grows open, or its old content shrinks
  // away as a picture, over 0.16 s; the rows themselves are there (or gone) at once.
  if (toggled_ == title) {
    header->turnFromOtherSide();
    const Motion fold{Motion::Kind::easeInOut, 0, 0, 0.16};
    if (bodyBox) {
      const int full = bodyBox->sizeHint().height();
      QPointer<QWidget> box = bodyBox;
      animate(bodyBox, "fold", 0, full, fold, [box, full](const QVariant& v) {
        if (!box) return;
        const int h = v.toInt();
        box->setMaximumHeight(h >= full ? QWIDGETSIZE_MAX : h);
      });
    } else if (!shutting_.isNull()) {
      auto* ghost = new QLabel;
      ghost->setObjectName(QStringLiteral("foldShutting"));
      ghost->setPixmap(shutting_);
      ghost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      const int full = qRound(shutting_.height() / shutting_.devicePixelRatio());
      ghost->setFixedHeight(full);
      inner->addWidget(ghost);
      QPointer<QLabel> g = ghost;
      animate(ghost, "fold", full, 0, fold, [g](const QVariant& v) {
        if (!g) return;
        g->setFixedHeight(v.toInt());
        if (v.toInt() <= 0) g->hide();
      });
    }
    shutting_ = QPixmap();
  }
  column->addWidget(outer);
}

QWidget* EditorInspector::infoRow(const QString& label, std::function<QString()> value) {
  auto* row = new inspector::InfoRow(label, value(), p_);
  QPointer<inspector::InfoRow> guard = row;
  onRefresh([guard, value] {
    if (guard) guard->setValue(value());
  });
  return row;
}

StudioSlider* EditorInspector::sliderRow(const QString& label, std::function<double()> read,
                                         std::function<QString(double)> text, double lower, double upper, double step,
                                         std::function<void(double)> write) {
  auto* slider = new StudioSlider(label, lower, upper);
  slider->setObjectName(label);
  const double v = read();
  slider->setValue(std::clamp(v, lower, upper));
  slider->setValueText(text(v));
  QPointer<StudioSlider> guard = slider;
  onRefresh([guard, read, text, lower, upper] {
    if (!guard) return;
    const double now = read();
    if (!guard->dragging()) guard->setValue(std::clamp(now, lower, upper));
    guard->setValueText(text(now));
  });
  auto last = std::make_shared<std::optional<double>>();
  connect(slider, &StudioSlider::valueEdited, this, [lower, upper, step, write, last](double raw) {
    double value = step > 0 ? lower + std::round((raw - lower) / step) * step : raw;
    value = std::clamp(value, lower, upper);
    if (*last && std::abs(**last - value) < 1e-9) return;
    *last = value;
    write(value);
  });
  return slider;
}

QAbstractButton* EditorInspector::choiceButton(const QString& title, bool removing, std::function<void()> action) {
  auto* b = inspector::choiceButton(title, removing, p_);
  connect(b, &QAbstractButton::clicked, this, [action] { action(); });
  return b;
}

QLabel* EditorInspector::note(const QString& text, double px, bool hintColour) {
  return inspector::text(text, px, hintColour ? inspector::hint(p_) : inspector::secondary(p_), true);
}

}  // namespace pellavo

#pragma once
// The inspector column's sections and the blocks they are made of, over one
// document and the editor's palette. A section builds its rows into a column
// and writes every change through the document's operations; which sections
// the column shows, and when it is built again, is the inspector's
// (`EditorInspector`) above, which hands its two answers down as functions
// (`scheduleBuild`, `settle`), so the sections never depend on the inspector
// that picks them.

#include "editor/document/EditorItem.h"
#include "editor/model/EditorEdit.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"

#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pellavo {

class ColorField;
class EditorDocument;
class EditorNotices;
class InspectorFolds;
class StudioSlider;
class Switcher;
struct EditorAttached;
struct EditorClip;
struct KitSetting;
struct EditorLookClip;
struct LookHost;
struct MotionHost;
struct StudioScene;

class InspectorSections : public QWidget {
  Q_OBJECT
 public:
  ~InspectorSections() override;

  EditorDocument& doc() const { return doc_; }
  InspectorFolds& folds() const { return folds_; }
  const PanelTones& p() const { return p_; }
  // Set by the caption sections to show the caption text editor.
  bool editingCaptions = false;

  // Builds now what a change asked for (tests and pictures).
  void settle() {
    if (settle_) settle_();
  }
  QWidget* content() const { return content_; }
  // What the last build showed: its header and the titles of its sections, in order.
  const QString& headerTitle() const { return headerTitle_; }
  const QString& headerSubtitle() const { return headerSubtitle_; }
  const QStringList& sectionTitles() const { return sections_; }

  // ---- The shared blocks every section is made of.
  void itemHeader(QVBoxLayout* column, const QString& title, const QString& subtitle);
  // A folding card keyed by its shown title; `content` runs only while it is open.
  void foldSection(QVBoxLayout* column, const QString& title, const std::function<void(QVBoxLayout*)>& content);
  // A label and a value; `value` is read again while a slider drags.
  QWidget* infoRow(const QString& label, std::function<QString()> value);
  // A slider row over [lower, upper] in steps of `step`: `read` gives the shown
  // number (and is read again while a drag goes on), `text` its value text,
  // `write` takes each new value on the step grid.
  StudioSlider* sliderRow(const QString& label, std::function<double()> read, std::function<QString(double)> text,
                          double lower, double upper, double step, std::function<void(double)> write);
  QAbstractButton* choiceButton(const QString& title, bool removing, std::function<void()> action);
  QLabel* note(const QString& text, double px);
  // Runs again after every change made while a slider drags.
  void onRefresh(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }
  // The built column shows values that follow the playhead.
  void followPlayhead() { followsPlayhead_ = true; }

  // ---- The sections.
  void projectInspector(QVBoxLayout* column);
  void projectFormatSection(QVBoxLayout* column);
  void multiSelectionHeader(QVBoxLayout* column);
  void transitionInspector(QVBoxLayout* column, const QUuid& clip);
  void clipSection(QVBoxLayout* column, const std::optional<EditorClip>& row, const QUuid& clip);
  void clipSpeed(QVBoxLayout* column, const QString& key, std::function<double()> speed,
                 std::function<void(double)> setSpeed);
  void clipFrame(QVBoxLayout* column, const QUuid& clip);
  // Insets are read through `insets` (left, top, right, bottom); `setRect` stores a rectangle.
  void clipCrop(QVBoxLayout* column, const QString& prefix, std::function<std::array<double, 4>()> insets,
                std::function<void(const NRect&)> setRect);
  void keyframeSection(QVBoxLayout* column, const MotionHost& host);
  void lookList(QVBoxLayout* column, const LookHost& host);
  void lookSection(QVBoxLayout* column, const std::optional<EditorEdit::LookItem>& look,
                   const std::optional<EditorLookClip>& row, const QUuid& id);
  void setLookAmount(const QUuid& look, double percent);
  void mixLevel(QVBoxLayout* column, std::function<EditorEdit::AudioMix()> mix,
                std::function<void(const std::function<void(EditorEdit::AudioMix&)>&)> update);
  void mixFades(QVBoxLayout* column, std::function<EditorEdit::AudioMix()> mix, double length,
                std::function<void(const std::function<void(EditorEdit::AudioMix&)>&)> update);
  void audioSection(QVBoxLayout* column, const QUuid& clip, const QString& lane);
  void musicSection(QVBoxLayout* column, const QUuid& music);

  // ---- Overlays and plain titles.
  void overlaySection(QVBoxLayout* column, const QUuid& overlay);
  void overlayTiming(QVBoxLayout* column, const QUuid& overlay);
  void overlayPlacement(QVBoxLayout* column, const QUuid& overlay);
  void overlayStyle(QVBoxLayout* column, const QUuid& overlay);
  void overlayFades(QVBoxLayout* column, const QUuid& overlay);
  // The overlay as shown: with motion keys, its frame and opacity at the playhead.
  std::optional<EditorEdit::Overlay> shownOverlay(const QUuid& overlay) const;
  void setOverlaySize(const QUuid& overlay, double percent);
  void setOverlayValue(const QUuid& overlay, const QString& prefix,
                       const std::function<void(EditorEdit::Overlay&, double)>& field, double value);
  void setOverlayMix(const QUuid& overlay, const std::function<void(EditorEdit::AudioMix&)>& change);
  void titleInspector(QVBoxLayout* column, const QUuid& title);
  void titleTextSection(QVBoxLayout* column, const QUuid& title);
  void titleTimingSection(QVBoxLayout* column, const QUuid& title);
  void titleStyleSection(QVBoxLayout* column, const QUuid& title);
  void titleBoxSection(QVBoxLayout* column, const QUuid& title);
  void titlePlacementSection(QVBoxLayout* column, const QUuid& title);
  void titleMotionSection(QVBoxLayout* column, const QUuid& title);
  QWidget* switchRow(const QString& label, bool on, std::function<void(bool)> action);
  // Keeps the column from rebuilding while the field's colour panel is open.
  void holdWhileOpen(ColorField* field);
  // One write of a title's fields; with a key, coalesced with the writes of that key before it.
  void writeTitle(const QUuid& title, const QString& key, const std::function<void(EditorEdit::TitleItem&)>& change);
  // The first non-empty line of a title's text, else "Yazı".
  static QString titleName(const QString& text);
  // A new alignment that keeps the title's box where it stands on an `output` picture.
  static void alignTitle(EditorEdit::TitleItem& title, TextStyle::Align align, QSize output);

  // ---- Captions, moments, stream cards, page views and filter layers.
  // The "Altyazı" section: the captions' look, and the button that opens their text editor.
  void captionSection(QVBoxLayout* column);
  void captionControls(QVBoxLayout* column, const EditorEdit::CaptionStyle& style);
  void captionPresetRow(QVBoxLayout* column, const EditorEdit::CaptionStyle& style);
  void captionAccentRow(QVBoxLayout* column, const EditorEdit::CaptionStyle& style);
  // The caption line whose first word is `first`, and the captions' section under it.
  void captionLineInspector(QVBoxLayout* column, int64_t first);
  // The caption text editor, as a sheet over the window while `editingCaptions`.
  void openCaptionText();
  void closeCaptionText();
  QWidget* captionTextSheet() const { return captionSheet_.data(); }
  void momentInspector(QVBoxLayout* column, const QString& key);
  void setMomentLength(const QString& key, double length);
  void setMomentSound(bool on, const QString& momentID);
  void moveMomentToPlayhead(const QString& key);
  // The card of a moment's kit settings; the studio's window hands it in (without one only the sound switch shows).
  using KitSettingsCard = std::function<QWidget*(const QString& itemID, const std::vector<KitSetting>& settings,
                                                 std::function<void()> changed)>;
  void setKitSettingsCard(KitSettingsCard make) { kitSettingsCard_ = std::move(make); }
  void titleRowTiming(QVBoxLayout* column, const EditorAttached& row);
  void cardSection(QVBoxLayout* column, const QUuid& title);
  void editCard(const QUuid& title, const std::function<void(EditorEdit::Card&)>& set);
  void pageSection(QVBoxLayout* column, const QUuid& title);
  void filterSection(QVBoxLayout* column, const QUuid& title);
  void setFilterAmount(const QUuid& title, double percent);

  // ---- Pure parts, for the sections and their tests.
  struct SizeChoice {
    QString text;
    QString tag;
  };
  static QString sizeTag(double width, double height);
  static std::vector<SizeChoice> sizeChoices(QSizeF current, std::optional<QSizeF> suggestion);
  std::optional<QSizeF> mediaSizeSuggestion() const;
  void applySizeTag(const QString& tag);
  QString transitionName(const std::optional<EditorEdit::Transition>& transition) const;
  void setTransitionDuration(const QUuid& clip, double duration);
  static NRect cropRect(double left, double top, double right, double bottom);
  // The frame a change of size `percent` gives, keeping the centre.
  static NRect sizedFrame(const NRect& frame, double percent);
  void setProjectBackground(const QString& id);
  QString projectBackgroundID() const;
  void moveMusicToPlayhead(const QUuid& music);
  void seekToKey(std::optional<double> time);

 protected:
  InspectorSections(EditorDocument& doc, PanelTones p, EditorNotices& notices, InspectorFolds& folds, Switcher* studio,
                    QWidget* parent);
  // A change asks for the column to be built again, once the events of now are done.
  void scheduleBuild() {
    if (schedule_) schedule_();
  }
  // The inspector above answers the two; it sets them once, when it is made.
  std::function<void()> schedule_, settle_;

  EditorDocument& doc_;
  PanelTones p_;
  EditorNotices& notices_;
  InspectorFolds& folds_;
  QPointer<Switcher> studio_;  // the running studio, whose scenes a scene clip chooses from
  QPointer<QWidget> content_;
  std::optional<QString> toggled_;  // the fold the user just turned, for its chevron and its height
  QPixmap shutting_;                 // a picture of the content of the fold being shut, shrunk away
  bool followsPlayhead_ = false;
  QString headerTitle_, headerSubtitle_;
  QStringList sections_;
  std::vector<std::function<void()>> refreshers_;
  QPointer<QWidget> captionSheet_;
  KitSettingsCard kitSettingsCard_;
};

}  // namespace pellavo

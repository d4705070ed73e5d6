#pragma once
// The clap measurement popover of one microphone channel: the watched
// camera's picture (with three dots lighting up as claps are heard), what to
// do or what came out, and the buttons that fit the phase. It owns no
// measuring logic; it shows and drives the shared AVSyncCenter.

#include "studio/mixer/AVSyncCenter.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QVariantAnimation;

namespace pellavo {

class AudioChannel;
class FrameView;
class MixerText;

class ClapSyncPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 320;

  ClapSyncPanel(AudioChannel& ch, AVSyncCenter& center, std::function<void()> dismiss, QWidget* parent = nullptr);
  ~ClapSyncPanel() override;
  QSize sizeHint() const override { return {kWidth, height()}; }

  // What a phase shows: the main line, the line below it (may be empty) and
  // the symbol before the main line (empty: none).
  struct Message {
    QString text;
    QString detail;
    QString symbol;
    bool operator==(const Message&) const = default;
  };
  static Message messageFor(const AVSyncCenter::Phase& phase);
  // Whether a result offers "Geri Al": the delay moved by 10 ms or more.
  static bool offersUndo(const AVSyncCenter::Result& r);
  QString shownText() const;
  QString shownDetail() const;
  QStringList buttonTitles() const;
  // The preview's source, or none ("Yayındaki sahnede kamera yok").
  std::optional<QString> previewSource() const;
  // Presses the button with that title (tests).
  bool press(const QString& title);
  // The clap dots over the preview: the row's opacity (0 while not listening)
  // and how far dot `i` has lit up (0 unlit … 1 green).
  double dotsOpacity() const { return dots_; }
  double dotLight(int i) const { return lit_[size_t(i)]; }
  // How far the message and buttons of the newest phase have faded in.
  double phaseShown() const { return phaseShown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void rebuildButtons();
  void followDots(const AVSyncCenter::Phase& phase);
  void springTo(int height, bool fade);
  void setPhaseShown(double shown);
  QAbstractButton* addButton(const QString& title, bool filled, bool cancelKey, std::function<void()> action);

  AudioChannel& ch_;
  AVSyncCenter& center_;
  std::function<void()> dismiss_;
  QWidget* sheet_;
  QWidget* preview_;
  FrameView* frame_;
  QWidget* overlay_;
  QWidget* symbol_;
  MixerText* text_;
  MixerText* failText_;
  MixerText* detail_;
  QWidget* messageBox_;
  QWidget* buttonBox_;
  QHBoxLayout* buttons_;
  QList<QAbstractButton*> buttonList_;
  QString symbolName_;
  QColor textColour_;
  // The phase spring: the height it leaves from and goes to.
  QPointer<QVariantAnimation> phaseMotion_;
  int springFrom_ = 0;
  int springTarget_ = 0;
  int shownKind_ = -1;  // the phase kind last shown; -1 before the first
  double phaseShown_ = 1;
  double dots_ = 0;
  std::array<double, 3> lit_{};
  bool dotsOn_ = false;
  std::array<bool, 3> litOn_{};
};

}  // namespace pellavo

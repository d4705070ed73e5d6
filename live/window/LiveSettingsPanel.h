#pragma once
// The go-live window's settings popover: recording the broadcast (with its
// folder and the last recording), the on-air alerts and chat card with their
// samples, and the quality the switched-on destinations will receive.

#include "live/window/LiveWindowLinks.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace pellavo {

class Defaults;
class LiveCenter;
class QualitySection;
class RecordCenter;
class RecordFolderRow;
class SwitchRow;
class WindowChat;
struct LiveWindowServices;
struct ChatMessage;

class LiveSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  struct Looks {
    std::function<QList<AlertLook>()> items;
    // After a new look is stored: the library's hook and the moments' revision.
    std::function<void()> changed;
  };
  LiveSettingsPanel(LiveCenter& lc, WindowChat& chat, const LiveWindowServices& links, Defaults& settings, Looks looks,
                    RecordCenter* records, QWidget* parent = nullptr);

  void setRecord(bool on);
  void chooseLook(const QString& id);
  void sampleAlert();
  void toggleSampleMessage();

  // What is shown, for tests.
  bool recordSwitchEnabled() const;
  bool showsFolderRow() const;
  std::optional<QString> lastRecordingName() const;
  QString chosenLook() const;
  QString sampleMessageTitle() const;
  RecordFolderRow* folderRow() const { return folder_; }
  QualitySection* quality() const { return quality_; }

  static ChatMessage sampleFollow();
  static ChatMessage sampleChat();

  // As tall as its rows, up to 460 points; past that it scrolls.
  QSize sizeHint() const override { return {400, fittedHeight()}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  int fittedHeight() const;
  void fitHeight();

  LiveCenter& lc_;
  WindowChat& chat_;
  const LiveWindowServices& links_;
  Defaults& settings_;
  Looks looks_;
  SwitchRow* record_;
  RecordFolderRow* folder_;
  QWidget* last_;
  QPushButton* lastName_;
  SwitchRow* alerts_;
  QComboBox* look_;
  QPushButton* message_;
  QualitySection* quality_;
  QWidget* content_ = nullptr;
};

}  // namespace pellavo

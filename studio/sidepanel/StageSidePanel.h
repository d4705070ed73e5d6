#pragma once
// The right column of the stage screen: the live sections from top to bottom
// (guests, sound, moments, page view, interactions) and the chat in all the
// height left below them. When the window is too low for the sections and at
// least 132 points of chat, the chat goes and the sections scroll without
// bars. Every action of the sections leads to another section of the window,
// leaving scene editing first.

#include "studio/sidepanel/SidePanelSections.h"

#include <QMap>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class AudioCenter;
class AudioSection;
class StageChat;
class ChatSection;
class Switcher;

class StageSidePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChatLeast = 132;

  // `services` as the studio's wiring fills them; they outlive the panel.
  StageSidePanel(Switcher& sw, AudioCenter& ac, StageChat& chat, const SidePanelServices& services,
                 QWidget* parent = nullptr);

  bool chatShown() const;
  ChatSection* chat() const { return chat_; }
  AudioSection* sound() const { return sound_; }
  QScrollArea* sectionsArea() const { return area_; }
  // The sections' height at the panel's width.
  int sectionsHeight() const;
  QWidget* section(SideSection which) const { return sections_.value(which); }

  void guestOptions();
  void configureMoments();
  void momentsStore();
  void configurePage();
  void configureInteractions();
  SidePanelActions actions();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  void configure(const char* pane);

  Switcher& sw_;
  AudioCenter& ac_;
  StageChat& chatHub_;
  const SidePanelServices& services_;
  QScrollArea* area_ = nullptr;
  QWidget* stack_ = nullptr;
  QWidget* stackDrag_ = nullptr;
  QWidget* drag_ = nullptr;
  QWidget* edge_ = nullptr;
  ChatSection* chat_ = nullptr;
  AudioSection* sound_ = nullptr;
  QMap<SideSection, QWidget*> sections_;
  bool fitting_ = false;
};

}  // namespace pellavo

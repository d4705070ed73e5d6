#pragma once
// A window that plays an open edit until the editor window exists: the
// player's picture with its keys (space, J, K, L, the arrows) over a strip of
// the edit's thumbnails and waveform, made for the recording or project the
// studio opened. Closing it closes the player.

#include "audio/devices/AudioDevice.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pellavo {

class EditorDocument;
class EditorPlayer;
class EditorPlayerView;
class EditorStrip;

class EditorPlayerWindow final : public QWidget {
  Q_OBJECT

 public:
  EditorPlayerWindow(EditorDocument& doc, std::optional<AudioDevice> device, QWidget* parent = nullptr);
  ~EditorPlayerWindow() override;

  EditorPlayer& player() { return *player_; }
  EditorPlayerView& view() { return *view_; }
  EditorStrip& strip() { return *strip_; }
  void setDark(bool dark);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<EditorPlayer> player_;
  EditorPlayerView* view_ = nullptr;
  EditorStrip* strip_ = nullptr;
};

}  // namespace pellavo

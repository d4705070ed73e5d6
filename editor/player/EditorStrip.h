#pragma once
// A strip under the player's picture that stands in for the timeline until
// the timeline panel exists: the edit's clips end to end with their
// thumbnails and the waveform of their sound, and the playhead. Pointing
// skims (when the document skims), a press moves the playhead there.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class EditorPlayer;
class EditorThumbs;

class EditorStrip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThumbWidth = 96;
  static constexpr int kThumbHeight = 54;
  static constexpr int kWaveHeight = 28;

  explicit EditorStrip(EditorPlayer& player, QWidget* parent = nullptr);
  ~EditorStrip() override;

  void setDark(bool dark);
  // Story time at a point of the strip, and back.
  double timeAt(double x) const;
  double xAt(double t) const;
  // Thumbnails and peaks drawn so far (tests wait for them).
  int thumbsDrawn() const { return thumbsDrawn_; }
  int peaksLoaded() const { return int(peaks_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  EditorThumbs* thumbsFor(const std::optional<QUuid>& media);
  const std::vector<float>* peaksOf(const QString& file);

  EditorPlayer& player_;
  bool dark_ = true;
  bool thumbsOff_ = false;
  std::unique_ptr<EditorThumbs> recording_;
  QHash<QUuid, std::shared_ptr<EditorThumbs>> media_;
  QHash<QString, std::vector<float>> peaks_;
  QSet<QString> peaksAsked_;
  int thumbsDrawn_ = 0;
};

}  // namespace pellavo

#pragma once
// The read-only sections of the go-live window's popovers: the planned
// quality of the switched-on destinations, and each destination's connection
// health with the recording that accompanies the stream.

#include "platforms/account/Platform.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pellavo {

class LiveCenter;
struct LiveWindowServices;

class QualitySection : public QWidget {
  Q_OBJECT
 public:
  explicit QualitySection(LiveCenter& lc, QWidget* parent = nullptr);
  // Row label and quality text, in plan order; the hint when nothing is planned.
  QList<QPair<QString, QString>> rows() const;
  bool showsHint() const;
  bool showsKickNote() const;

 private:
  void refresh();
  LiveCenter& lc_;
  QVBoxLayout* rows_;
  QWidget* hint_;
  QWidget* kickNote_;
  QList<QPair<QString, QString>> shown_;
};

class HealthSection : public QWidget {
  Q_OBJECT
 public:
  // `chatStatus` gives the chat reader's state per platform (none without a reader).
  HealthSection(LiveCenter& lc, const LiveWindowServices& links,
                std::function<std::optional<QString>(Platform)> chatStatus, QWidget* parent = nullptr);
  // The platforms with a row, in platform order.
  QList<Platform> platforms() const;
  // Every text of a platform's row, top to bottom.
  QStringList rowTexts(Platform platform) const;
  std::optional<QString> recordingLine() const;

 private:
  void refresh();
  LiveCenter& lc_;
  const LiveWindowServices& links_;
  std::function<std::optional<QString>(Platform)> chatStatus_;
  QVBoxLayout* rows_;
  QList<Platform> platforms_;
  QMap<Platform, QStringList> texts_;
  std::optional<QString> recording_;
};

}  // namespace pellavo

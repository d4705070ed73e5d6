#pragma once
// The live figures in the go-live window's header: viewers on every
// platform now, chat messages and new followers of this broadcast. When
// space runs short figures drop from the right instead of shrinking.

#include <QLocale>
#include <QWidget>

#include <optional>

namespace pellavo {

class FirstFitting;
class LiveCenter;
class LiveMeter;

class LiveHeaderStats : public QWidget {
  Q_OBJECT
 public:
  LiveHeaderStats(LiveCenter& lc, LiveMeter& meter, QWidget* parent = nullptr);

  // The values shown: viewers ("—" when none is known), messages, "+" followers.
  QStringList values() const;
  // 0: all three, 1: viewers and messages, 2: viewers alone.
  int shownVariant() const;
  QSize sizeHint() const override;
  static QStringList valuesFor(std::optional<int64_t> viewers, int64_t messages, int64_t follows, const QLocale& locale);

 private:
  void rebuild();

  LiveCenter& lc_;
  LiveMeter& meter_;
  FirstFitting* fitting_ = nullptr;
};

}  // namespace pellavo

#pragma once
// One line (or a thin bar and a line) that tells where the update stands.

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace pellavo::updater {

class UpdateCenter;

struct StatusLine {
  enum class Kind { none, bar, message };
  enum class Tone { secondary, warning };
  Kind kind = Kind::none;
  bool indeterminate = false;  // the bar's
  double fraction = 0;
  QString text;
  Tone tone = Tone::secondary;
  bool operator==(const StatusLine&) const = default;
};
StatusLine updateStatusLine(const UpdateCenter& center);

// "12,3 MB": decimal units in the user's language.
QString formatBytes(int64_t bytes);

// The thin progress bar: a capsule track and a fill, or a part that sweeps
// across every 1.4 s when the total is unknown.
class ThinBar : public QWidget {
 public:
  explicit ThinBar(QWidget* parent = nullptr);
  void set(bool indeterminate, double fraction);
  // Left edge and width of the sweeping part at `seconds`, for a bar `width` wide.
  static std::pair<double, double> sweep(double width, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool indeterminate_ = false;
  double fraction_ = 0;
  QTimer frame_;
};

class UpdateStatus : public QWidget {
 public:
  UpdateStatus(UpdateCenter& center, bool compact, QWidget* parent = nullptr);

 private:
  void follow();

  UpdateCenter& center_;
  bool compact_;
  ThinBar* bar_;
  QLabel* text_;
};

}  // namespace pellavo::updater

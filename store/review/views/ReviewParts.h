#pragma once
// The pieces the review window is made of: toned text, fills and lines in
// the studio's colours, and the open submission's header and detail column
// (what was sent, the automatic checks, the package's items to try).

#include "kits/library/KitLibrary.h"
#include "platform/gfx/UiFont.h"
#include "store/client/StorePictureLoader.h"
#include "store/review/ReviewCenter.h"
#include "studio/widgets/Palette.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::review_view {

enum class Tone { primary, secondary, tertiary, amber, green };

class Text : public QLabel {
  Q_OBJECT
 public:
  Text(const QString& text, double px, gfx::UiWeight weight, Tone tone, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
};

class Fill : public QWidget {
  Q_OBJECT
 public:
  Fill(AdaptiveColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor color_;
};

// A 1-point line in the window's line colour.
class Line : public QWidget {
  Q_OBJECT
 public:
  Line(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class Dot : public QWidget {
  Q_OBJECT
 public:
  Dot(AdaptiveColor color, double size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor color_;
  double size_;
};

QFont monoFont(double px);
// A section title, upper-cased in the interface's locale.
QString sectionTitle(const QString& title);
// The meta line's parts: kind, developer (with the trust badge), size, queue place.
QWidget* makeHeader(const ReviewCenter::Submission& submission, const StorePictureLoader& pictures, QWidget* parent);
// "Gönderim", "Otomatik denetimler" and "Öğeleri dene"; `tryItem` behind each try button.
// `kinds`: whose lines caption the items.
QWidget* makeSections(const KitKinds& kinds, const ReviewCenter::Submission& submission,
                      const std::optional<KitLibrary::Package>& package, const std::optional<QString>& problem, bool live,
                      std::function<void(const KitLibrary::Scene&)> tryItem);

}  // namespace pellavo::review_view

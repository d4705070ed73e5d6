#pragma once
// The square mark of an AI engine: the vendor's desktop application icon when
// one is installed, else a mark drawn from simple shapes.

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <optional>

namespace pellavo {

class Defaults;

enum class AIBrand { claude, chatgpt, device };
inline constexpr std::array<AIBrand, 3> kAIBrands{AIBrand::claude, AIBrand::chatgpt, AIBrand::device};

class AILogo : public QWidget {
  Q_OBJECT
 public:
  // `settings` name the desktop files looked for (see applicationIds).
  AILogo(AIBrand brand, double size, const Defaults& settings, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  AIBrand brand() const { return brand_; }

  // Draws the logo of `brand` filling `box` (a square); without `settings`
  // no application is looked for and the mark is drawn.
  static void paint(QPainter& painter, const QRectF& box, AIBrand brand, const QColor& primary,
                    const Defaults* settings);
  // The twelve-ray figure and the six-petal outline, in `rect`.
  static QPainterPath spark(const QRectF& rect);
  static QPainterPath blossom(const QRectF& rect);
  static const std::array<double, 12>& sparkRays();

  // The installed vendor application's icon, looked up once per brand and process.
  static std::optional<QIcon> applicationIcon(AIBrand brand, const Defaults& settings);
  // Forgets the looked-up icons (tests that change the desktop entries).
  static void forgetIconsForTesting();
  // The Icon= value of a desktop entry's main group.
  static std::optional<QString> desktopEntryIcon(const QByteArray& entry);
  // The desktop-file ids looked for, from the setting "ai.logo.apps".
  static QStringList applicationIds(AIBrand brand, const Defaults& settings);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AIBrand brand_;
  double size_;
  const Defaults& settings_;
};

}  // namespace pellavo

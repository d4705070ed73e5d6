#pragma once
// The script of an alert look. The program asks it once per alert, through
// alert(e, W, H, s), for a plan: a card the script draws once and the overlay
// then moves, or a free drawing the overlay asks it to repaint while the
// alert is on air. W × H are the output in 1080-line units (1920 × 1080 wide,
// 1080 × 1920 tall); `scale` turns them into output pixels.
//
// Scripts with the same source, asset names and kit language are shared
// through one process-wide cache of at most nine. Every call holds the
// script's own lock for its whole run.

#include "kits/library/KitSetting.h"
#include "kits/overlays/canvas/CanvasScript.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/picture/Picture.h"
#include "support/Result.h"

#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

namespace pellavo {

class AlertScript;

struct AlertPlan {
  enum class From { top, bottom, left, right, none, pop, fade };
  enum class To { fade, up, down, left, right, shrink };

  // The card drawn once: `image` has the card's bottom-left corner at the
  // origin in output pixels with its padding outside; `size` is the card
  // without padding, in output pixels.
  struct Card {
    Picture image;
    QImage bitmap;  // the padded bitmap `image` was made of
    QSizeF size;
    // In a look-check run, the card's words as `image` has them.
    std::vector<PictureText> texts;
  };
  // A box in W × H units (top-left origin) that the script's draw(c, t) fills.
  struct Free {
    QRectF box;
    std::shared_ptr<AlertScript> script;  // declared first: outlives `draw`
    std::shared_ptr<script::ProtectedValue> draw;
  };

  std::variant<Card, Free> mode;
  double duration = 5.5;
  std::optional<double> x;  // none: centred
  double y = 64;
  QString anchor = QStringLiteral("top");
  From from = From::top;
  double enter = 0.38;
  double distance = 14;
  double startScale = 0.94;
  To to = To::fade;
  double exit = 0.28;
  bool glass = false;

  bool isFree() const { return std::holds_alternative<Free>(mode); }
};

QString toString(AlertPlan::From from);
std::optional<AlertPlan::From> alertFromFromString(const QString& text);
QString toString(AlertPlan::To to);
std::optional<AlertPlan::To> alertToFromString(const QString& text);

class AlertScript : public CanvasScript, public std::enable_shared_from_this<AlertScript> {
 public:
  static constexpr int kMaxSource = 200000;

  // The failure texts begin with "- " so callers can list them under a heading.
  static Result<std::shared_ptr<AlertScript>> make(const QString& source, const QHash<QString, QString>& images,
                                                   const QHash<QString, QString>& fonts);
  // The settings object `s`: each declared setting with the stored value
  // when it has the right type, else the setting's default.
  static QVariantMap settingsObject(const std::vector<KitSetting>& settings, const QJsonObject& stored);

  // None when the script failed or gave nothing usable; takeError() says why.
  std::optional<AlertPlan> plan(const ChatMessage& message, const QVariantMap& settings, double W, double H,
                                double scale);
  // One frame of a free plan at `t`, drawn in the box's own space (0, 0 at
  // its top-left). None for a card plan or a box out of bounds.
  std::optional<QImage> drawFree(const AlertPlan& plan, double t, double scale);
  // Calls draw(c, t); the caller holds `lock` and has set up `cg`.
  void callDraw(JSValueRef draw, double t);

  static void clearCache();
  static int cacheSize();

 private:
  explicit AlertScript(const Setup& setup) : CanvasScript(setup) {}
};

}  // namespace pellavo

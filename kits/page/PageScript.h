#pragma once
// The script of a page kit: layout(d, aspect) places the parts of a
// platform's watch page, base, sub, list and input draw them (overlay, like
// and mine may add to that), and the answers are read into a PageLayout,
// pictures and chat messages.
//
// Scripts with the same source, image names and app language are shared
// through one process-wide cache of at most 13. Every call holds the script's
// own lock; the four call… operations expect their caller to hold it around
// the whole canvas pass.

#include "kits/overlays/canvas/CanvasScript.h"
#include "kits/page/PageScene.h"
#include "kits/previews/KitPreview.h"
#include "support/Result.h"

#include <QDateTime>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

struct PageData {
  struct Related {
    QString title;
    std::optional<QString> thumb;
    std::optional<QString> views;
    QString age;
    bool operator==(const Related&) const = default;
  };
  // What a page shows before anything is known: the localized live stream,
  // channel, viewer and comment texts.
  static PageData init();
  QString title;
  QString channel;
  std::optional<QString> avatar;
  std::optional<int64_t> subscribers;
  std::optional<int64_t> viewers;
  std::optional<int64_t> likes;
  std::optional<QDateTime> started;
  QString details;
  QString viewer;
  QString comment;
  std::vector<Related> related;
  std::optional<QString> handle;
  std::optional<QString> category;
  bool verified = false;
  bool operator==(const PageData&) const = default;
};

// A chat row: a message, or the welcome row after the viewer joined.
struct PageWelcome {
  bool operator==(const PageWelcome&) const = default;
};
using PageRow = std::variant<PageMessage, PageWelcome>;

class PageScript : public CanvasScript, public PageDrawer, public std::enable_shared_from_this<PageScript> {
 public:
  static constexpr int kMaxSource = 400000;
  static constexpr int kCacheLimit = 13;
  static constexpr double kTimeLimit = 1.5;

  // The failure texts are lines beginning with "- ".
  static Result<std::shared_ptr<PageScript>> make(const QString& source, const QHash<QString, QString>& images);
  static QString cacheKey(const QString& source, const QHash<QString, QString>& images);
  static void clearCache();
  static int cacheSize();

  // Set once when the script is made: whether it defines these functions.
  bool hasOverlay = false;
  bool hasLike = false;
  bool hasMine = false;

  std::optional<PageLayout> layout(const PageData& data, double aspect);
  std::optional<QImage> overlay(const PageData& data, const PageLayout& layout, double scale);
  std::optional<QImage> like(const PageData& data, const PageLayout& layout, const PageLikeState& state, double scale);
  struct ListPicture {
    std::optional<QImage> picture;
    double height = 1;
  };
  ListPicture list(const std::vector<PageRow>& rows, double width, double scale);
  PageMessage mine(const PageData& data, const QString& text, int n);
  // 0 base, 1 list, anything else input.
  QStringList asked(int part);

  // One script function on the drawing the caller installed (under `lock`).
  void callBase(JSValueRef d, JSValueRef L);
  void callSub(JSValueRef L, const PageSubState& s, JSValueRef d);
  void callLike(JSValueRef L, const PageLikeState& s, JSValueRef d);
  void callInput(JSValueRef L, const PageInputState& s, JSValueRef d);

  // The script's view of the data and of a row; remote pictures they name
  // become drawable.
  QVariantMap dataObject(const PageData& data, int minutes);
  QVariantMap rowObject(const PageRow& row);
  // The message that layout() must answer with.
  static const QString& layoutMessage();

 private:
  explicit PageScript(const Setup& setup) : CanvasScript(setup) {}
  static std::shared_ptr<PageScript> init(const QString& source, const QString& key,
                                          const QHash<QString, QString>& images);
  std::optional<QImage> pass(const std::optional<QString>& part, const QRectF& rect, double scale,
                             const CanvasScript::Routine& routine);
};

}  // namespace pellavo

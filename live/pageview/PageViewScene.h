#pragma once
// The mock watch page on air: which page kit is shown, how far its show or
// hide has come, the data and chat it shows, the cursor and camera plans of
// its scripted actions and the pictures cached for drawing it. The studio's
// one scene, one of its models, serves the live program; the editor and the
// kit previews make their own, synchronous ones.
//
// Locks, always in this order: the scene's `lock` (held by render for a whole
// frame), a slot's lock, the page script's own lock. Base and list pictures
// are drawn on the "page-scene" queue unless the scene is synchronous; the
// queue never takes the scene lock. In-frame drawings (widgets, badge) only
// try the script lock: while a queued drawing holds it, the frame keeps the
// widget's last picture instead of waiting for the script.

#include "kits/page/PageItem.h"
#include "platform/SerialQueue.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureTexts.h"

#include <QDateTime>
#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

// Outside the scene class: clang 14 neither compiles nor emits the members of
// this template when it is nested there.
template <class State>
struct PageWidgetCache {
  State state;
  double scale = 0;
  std::optional<Picture> image;
};

class PageScene {
 public:
  using Action = PageSceneAction;

  struct Seg {
    double t0 = 0, t1 = 0;
    QPointF a, b;
    double bend = 0;
  };
  struct Cam {
    double t = 0;
    QRectF from, to;
  };

  template <class Key>
  struct Slot {
    std::mutex lock;
    std::optional<Key> key;
    bool busy = false;
    std::optional<Picture> image;
    double extra = 0;
    int version = 0;
  };
  struct SlotRead {
    std::optional<Picture> image;
    int version = 0;
    double extra = 0;
  };

  struct BaseKey {
    QString drawer;
    PageData data;
    int minutes = 1;
    double scale = 0;
    QSizeF size;
    int pics = 0;
    bool operator==(const BaseKey&) const = default;
  };
  struct ListKey {
    QString drawer;
    std::vector<PageRow> rows;
    double scale = 0;
    double width = 0;
    int pics = 0;
    bool operator==(const ListKey&) const = default;
  };
  struct BadgeKey {
    PageData data;
    double scale = 0;
    bool operator==(const BadgeKey&) const = default;
  };
  template <class State>
  using WidgetCache = PageWidgetCache<State>;

  // (operation, page id, time): "pageOpen" with the id, "pageClose", "pageAct" with the action.
  using Record = std::function<void(const QString& op, const std::optional<QString>& id, double t)>;

  // The studio's is one of its models: the live program's renderer draws the one page on air
  // that the page kits' centre presents and dismisses from the main thread.
  PageScene();

  // Take the lock, show or hide, release it, and report a change to onRecord.
  void present(const PageItem& page, double t);
  void dismiss(double t);
  // The caller holds `lock`; whether anything changed.
  bool show(const PageItem& page, double t);
  bool hide(double t);
  void showAt(const PageItem& page, double t);
  void reset();
  double progress(double t) const;

  // Plans an action at `now` (takes the lock).
  void perform(Action action, double now);
  void addCloseUp(const QRectF& rect, double t0, double t1, const QRectF& whole);
  std::optional<QPointF> cursorPoint(double t) const;
  QRectF cameraRect(double t, const QRectF& fallback) const;

  // The page around the program picture `image` (W × H pixels) at time t;
  // `image` itself while no page is shown.
  Picture render(const Picture& image, double W, double H, double t);

  // The widget states and the cursor at t for the cursor point q (the scene
  // lock held); the input state's `extra` is left 0.
  PageLikeState likeState(double t, const std::optional<QPointF>& q) const;
  PageSubState subState(double t, const std::optional<QPointF>& q) const;
  PageInputState inputState(double t, const std::optional<QPointF>& q) const;
  int cursorKind(double t, const QPointF& q, const QString& typed) const;  // 0 arrow, 1 hand, 2 I-beam
  double cursorOpacity(double t) const;

  // The rows of the chat column at t (the scene lock held).
  std::vector<PageRow> chatRows(double t);

  static QRectF lerpRect(const QRectF& from, const QRectF& to, double k);
  static std::vector<PageMessage> feedBefore(const std::vector<PageMessage>& feed, double joinedT);
  static std::vector<PageMessage> feedSince(const std::vector<PageMessage>& feed, double joinedT, double t);
  // The 64-bit generator's typing delays for a text, from the first key on.
  static std::vector<double> keyTimes(const QString& text, double start);

  std::recursive_mutex lock;
  std::shared_ptr<SerialQueue> queue;
  // The words of the pictures this scene draws once and places on many frames (look-check runs):
  // shared with the queued drawings, which may still write them after the scene ends.
  std::shared_ptr<TextsOfPictures> words = std::make_shared<TextsOfPictures>();
  std::shared_ptr<Slot<BaseKey>> baseSlot;
  std::shared_ptr<Slot<ListKey>> listSlot;
  std::optional<PageItem> page;
  bool shown = false;
  bool waiting = false;
  double pFrom = 0, pTo = 0, pT0 = 0, pDur = 0.8;
  PageData data = PageData::init();
  std::vector<PageMessage> feed;
  QDateTime joined = QDateTime::currentDateTime();
  double joinedT = 0;
  std::optional<PageLayout> layout;
  std::optional<PageData> layoutData;
  QSizeF layoutSize;
  QString layoutDrawer;
  std::vector<Seg> segs;
  std::vector<Cam> cams;
  std::vector<double> clicks;
  std::optional<double> likeAt, subAt, focusAt, sendAt;
  std::vector<double> keys;
  std::vector<QString> typing;  // user-perceived characters
  std::optional<std::pair<double, double>> hidden;
  std::vector<std::pair<QString, double>> sent;
  double busyUntil = 0;
  std::optional<WidgetCache<PageLikeState>> likeCache;
  std::optional<WidgetCache<PageSubState>> subCache;
  std::optional<WidgetCache<PageInputState>> inputCache;
  std::optional<std::pair<BadgeKey, std::optional<Picture>>> badgeCache;
  int listVersion = 0;
  double listHeight = 0;
  double scrollFrom = 0;
  double scrollAt = 0;
  bool closeUp = true;
  bool synchronous = false;
  Record onRecord;

 private:
  // Ready pictures of the last base and list drawings, kept while the script is busy.
  bool layoutTried_ = false;  // cleared with `layout` by reset
  // The base layer drawn once at output size while the view holds still.
  struct FlatKey {
    std::vector<double> parts;  // ids of the pictures drawn, and the chat column's offset
    QRectF view;
    double W = 0, H = 0;
    bool operator==(const FlatKey&) const = default;
  };
  std::optional<FlatKey> flatSeen_;
  std::optional<std::pair<FlatKey, Picture>> flatBase_;
  Picture flatBaseLayer(const Picture& placed, const std::vector<double>& parts, const QRectF& view, double W, double H);
  int basePics_ = 0;
  int listPics_ = 0;
  // The viewer's own sent comments as the script words them, by index in `sent`.
  std::vector<std::optional<PageMessage>> mine_;

  PageMessage plainMine(const QString& text, int index) const;
  template <class Key>
  SlotRead slotGet(const std::shared_ptr<Slot<Key>>& slot, const Key& key,
                   std::function<std::pair<std::optional<Picture>, double>()> draw, std::optional<Key>* current);
  static std::optional<Picture> drawBase(const std::shared_ptr<PageScript>& script, const PageData& d, const PageLayout& l,
                                  int minutes, double scale, TextsOfPictures& words);
  double moveDuration(QPointF a, QPointF b) const;
  QPointF moveStart(QPointF target, double dx) const;
  void planLike(double begin);
  void planSubscribe(double begin);
  void planComment(double begin, double now);
  // Widgets, list and cursor over the page (render's later steps).
  struct Frame;
  Picture drawWidgets(Picture page, const Frame& f);
  Picture drawList(Picture page, const Frame& f);
  Picture drawInput(Picture page, const Frame& f);
  Picture drawPointer(Picture page, const Frame& f);
};

// The drawn cursors: 0 the arrow, 1 the pointing hand, 2 the I-beam.
namespace PageCursor {
struct Img {
  Picture image;  // drawn at four times its point size
  QPointF hot;    // from the top left, in points
  QSizeF size;    // points
  int pixelWidth = 0, pixelHeight = 0;
};
void images();
std::optional<Img> image(int kind);
}  // namespace PageCursor

}  // namespace pellavo

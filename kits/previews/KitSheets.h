#pragma once
// The preview sheets of looks, lenses, backgrounds and interactions, and the
// item pictures chosen from sheet frames. Each sheet draws placeholder people
// (KitStandin) through the kind's own runtime, takes previewLock() and runs
// on its caller's thread; what it plays (replays, background players) is
// made for the one call.
//
// Grid sheets are 1920 wide with 640 × 360 tiles and a 30-pixel caption
// strip under each row, grey 0.07 behind, captions in 15-point medium digits.

#include "kits/previews/KitPreview.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct KitBackgroundItem;
struct KitBackgroundThree;
struct RGBA;
struct KitLensItem;
struct Look;
struct InteractionPlace;

namespace interaction {
class InteractionReplay;
struct InteractionItem;
}  // namespace interaction

class KitSheets {
 public:
  // --- Grid sheets.
  struct Tile {
    QString caption;
    Picture picture;  // drawn at 1920 × 1080 and scaled to the tile
  };
  // A sheet of `columns` × rows tiles of w × h: the pictures scaled by
  // w / 1920 with a Lanczos filter, each tile's caption under it.
  static std::optional<QByteArray> gridSheet(const std::vector<std::optional<Tile>>& tiles, int tileWidth,
                                             int tileHeight, double quality = 0.9);

  // --- Lenses.
  // The lens sheets and clips track the stand-ins with `previews`' trackers.
  static std::optional<QByteArray> lensSheet(const KitPreviews& previews, const KitLensItem& item);
  static std::optional<QByteArray> lensPicture(const KitPreviews& previews, const KitLensItem& item);
  // The six tiles of the lens sheet before they are laid out.
  static std::vector<Tile> lensTiles(const KitPreviews& previews, const KitLensItem& item);

  // --- Looks.
  // Grey ramp, three rows of hues and six skin tones; empty on failure.
  static Picture testChart();
  static std::optional<QByteArray> lookSheet(const KitPreviews& previews, const Look& look, double strength);
  static std::vector<Tile> lookTiles(const KitPreviews& previews, const Look& look, double strength);
  // Around the face `previews`' tracker finds in the stand-in.
  static std::optional<QByteArray> lookCloseUp(const KitPreviews& previews, const Look& look, double strength);
  static std::optional<QByteArray> lookPicture(const KitPreviews& previews, const Look& look);
  // The graded camera right of x over the plain camera left of it, a white bar of
  // `bar` px on the split; at 1920 × 1080.
  static Picture lookSplit(const Look& look, const Picture& camera, double time, double x, double bar);
  // A look's promotional shot: the split swings once across the camera in 3 s
  // (5 s when it is the package's only item).
  static std::vector<ClipFrame> lookShot(const KitPreviews& previews, const Look& look, bool several, int width, int height,
                                         int fps);
  // A look's store clip: 90 frames, one swing over a camera that runs forth and back.
  static std::vector<QImage> lookClip(const KitPreviews& previews, const Look& look, int width, int height);
  // A lens's promotional shot: it fades in from 0.5 s to 1.1 s and stays, for
  // 3 s (5.5 s when it is the package's only item).
  static std::vector<ClipFrame> lensShot(const KitPreviews& previews, const KitLensItem& item, bool several, int width,
                                         int height, int fps);
  // A lens's store clip: 96 frames, in from 0.25 s to 0.75 s and out from 2.25 s
  // to 2.75 s, over a camera that runs forth and back.
  static std::vector<QImage> lensClip(const KitPreviews& previews, const KitLensItem& item, int width, int height);
  // The close-up rectangle (top-left origin) for a face, or the fixed one.
  static QRectF closeUpRect(const std::optional<KitMore>& face);
  // How far the item picture moves the person right (negative: left).
  static double pictureShift(const std::optional<KitMore>& face);
  // "T at 25% · person 1".
  static QString strengthCaption(const QString& title, double strength, const QString& label);

  // --- Backgrounds.
  struct BackgroundFrame {
    QString caption;
    double time = 0;
    bool playing = true;  // simulated music, else silence
    bool lightBase = false;
  };
  static const std::vector<BackgroundFrame>& backgroundFrames();
  // With the setting values `previews` holds for the next preview.
  static std::vector<CaptionedPicture> backgroundPictures(const KitPreviews& previews, const KitBackgroundItem& item);
  static std::optional<QByteArray> backgroundSheet(const KitPreviews& previews, const KitBackgroundItem& item);
  static std::optional<QByteArray> backgroundPicture(const KitPreviews& previews, const KitBackgroundItem& item);
  // A background's promotional shot: 3.5 s (7 s alone) from 4 s in, to
  // simulated music; one player and phase for the shot, so the frames are
  // drawn once each, in order. Empty for a 3D background this build cannot play.
  static std::vector<ClipFrame> backgroundShot(const KitBackgroundItem& item, bool several, int width, int height,
                                               int fps);
  // A background's store clip: 108 frames from 4 s in, folded to 90.
  static std::vector<QImage> backgroundClip(const KitBackgroundItem& item, int width, int height);
  // "#RRGGBB" of fractions, each cut (not rounded) to a whole 0…255.
  static QString hexColor(double red, double green, double blue);

  // --- Interactions.
  struct InteractionRun {
    std::vector<CaptionedPicture> pictures;
    std::shared_ptr<interaction::InteractionReplay> replay;  // none when the script machine could not be made
  };
  // The script sees `language` as S.lang; none: the app's language.
  static InteractionRun interactionSheet(const KitPreviews& previews, const interaction::InteractionItem& item,
                                         const QString& source, const std::optional<QString>& language = std::nullopt);
  static std::shared_ptr<interaction::InteractionReplay> interactionReplay(const QJsonValue& document,
                                                                           const QString& folder,
                                                                           const QString& identifier);
  // The 16:9 box (top-left origin, 1920 × 1080 canvas) framing a place for the store cover.
  static std::optional<QRectF> interactionCoverBox(const InteractionPlace& place);
  static Picture interactionFrame(interaction::InteractionReplay& replay, const Picture& picture,
                                  const std::optional<QRectF>& box);
  // An interaction's promotional shot: 4.4 s (7.4 s alone) of the replay
  // from 0.6 s, its first action pressed at 3.5 s (5.5 s). The frames share
  // the replay and are drawn once each, in order.
  static std::vector<ClipFrame> interactionShot(const KitPreviews& previews,
                                                const std::shared_ptr<interaction::InteractionReplay>& replay,
                                                bool several, int width, int height, int fps);
  // An interaction's store clip: 120 frames of the replay from 2.5 s over a
  // camera running forth and back, faded back to the first frame.
  static std::vector<QImage> interactionClip(const KitPreviews& previews, interaction::InteractionReplay& replay,
                                             int width, int height);
  // --- Backgrounds drawn by a three.js script.
  // Seconds of 3D frames drawn before a shown one; earlier frames only run
  // the script. Enough for a picture that builds on the frames before it to
  // settle, and for the cost mean after the second second to have frames.
  static constexpr double kThreeLeadIn = 0.5;
  // The replay's 3D layer brought to its current time at width × height for
  // one picture to be shown: only its last kThreeLeadIn seconds are drawn.
  static void drawThreeShown(interaction::InteractionReplay& replay, double width, double height);
  // The frame function (time → width × height picture over the base colour,
  // called with times that only grow); none for a background without 3D.
  static std::optional<std::function<Picture(double)>> threeBackgroundSource(const KitBackgroundItem& item, int width,
                                                                              int height);
  struct ThreeRow {
    QString caption;
    double time = 0;
    bool tall = false;  // 1080 × 1920 instead of 1920 × 1080
  };
  struct ThreeRun {
    std::vector<CaptionedPicture> pictures;
    std::shared_ptr<interaction::InteractionReplay> replay;  // none when the script machine could not be made
  };
  // One replay through the rows, with the setting values `previews` holds for
  // the next preview; the sound plays before `silence` (always when `alwaysPlaying`).
  static ThreeRun threeFrames(const KitPreviews& previews, const std::vector<ThreeRow>& rows, double silence,
                              bool alwaysPlaying, const interaction::InteractionItem& item, const QString& source,
                              const RGBA& base, const RGBA& accent);
  struct ThreePreview {
    std::vector<CaptionedPicture> pictures;
    struct {
      double cpu = 0, gpu = 0;
    } cost;  // milliseconds per 3D frame of the first run
    bool noCost = true;
    std::optional<QString> error;  // of the first run; "not a 3D background" without 3D
  };
  static ThreePreview threeSheet(const KitPreviews& previews, const KitBackgroundItem& item);
  // The background's 3D section as the interaction item its script runs as.
  static interaction::InteractionItem threeBackgroundItem(const KitBackgroundThree& three);

  // --- Item pictures from sheet frames.
  static std::optional<QByteArray> pictureByCaption(const std::vector<CaptionedPicture>& frames, const QString& prefix);
  static std::optional<QByteArray> pagePicture(const std::vector<CaptionedPicture>& frames);
  static std::optional<QByteArray> alertPicture(const std::vector<CaptionedPicture>& frames);
  static std::optional<QByteArray> interactionPicture(const std::vector<CaptionedPicture>& frames);
  static std::optional<QByteArray> chatPicture(const std::vector<CaptionedPicture>& frames);
  // The frame each picker takes (index into `frames`), none for an empty list.
  static std::optional<size_t> framePicked(const std::vector<CaptionedPicture>& frames, const QString& prefix,
                                           const std::optional<QString>& exact = std::nullopt);
  static std::optional<QByteArray> limitedSheet(const std::vector<CaptionedPicture>& frames);

  // The preview functions of the look, lens, background and interaction
  // kinds; they draw with `previews`, which must outlive them.
  static KitPreviewKind lookPreviews(const KitPreviews& previews);
  static KitPreviewKind lensPreviews(const KitPreviews& previews);
  static KitPreviewKind backgroundPreviews(const KitPreviews& previews);
  static KitPreviewKind interactionPreviews(const KitPreviews& previews);
};

}  // namespace pellavo

#pragma once
// The lanes the timeline shows, top to bottom, and the geometry every part of
// the timeline shares: story time t lies at x = 12 + t × zoom, the ruler takes
// the top 30 points, and each lane takes its height plus 6 points with its
// items drawn from its top + 3.

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

class EditorDocument;
struct EditorAttached;
struct EditorClip;

struct TimelineLane {
  enum class Kind { audio, moments, looks, titles, captions, overlays, scenes, music };
  QString title;  // already localised
  QString icon;   // symbol name
  double height = 0;
  Kind kind = Kind::scenes;
  QString audioID;  // the audio lane's identifier, for `audio` only
  bool operator==(const TimelineLane&) const = default;
};

namespace timeline {

constexpr double kPad = 12;
constexpr double kRulerH = 30;
constexpr double kLaneGap = 6;
constexpr double kTileW = 512;
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 240;

// A lane that stacks `rows` rows of `rowHeight`, rows 3 points apart.
double stackedHeight(long long rows, double rowHeight);

// What the lane table depends on, read from the document (tests fill it themselves).
struct LaneInputs {
  bool moments = false;
  long long momentRows = 1;
  long long titleRows = 0;
  bool layeredTitles = false;  // a title item with an adjustment, page or card
  bool captions = false;
  long long overlayRows = 0;
  bool recording = false;
  struct Audio {
    QString id, title, icon;
  };
  std::vector<Audio> audio;
  long long musicRows = 0;
};
LaneInputs laneInputs(const EditorDocument& doc);

// The lanes before shrinking, then shrunk to `available` points when taller.
std::vector<TimelineLane> buildLanes(const LaneInputs& in, double available);
std::vector<TimelineLane> shrinkLanes(std::vector<TimelineLane> lanes, double available, long long overlayRows);
// The height the panel would like: the lanes unshrunk, the toolbar, dividers and the ruler.
double idealHeight(const LaneInputs& in);

// x of a story time, and the time at an x limited to 0 … duration.
inline double xAt(double t, double zoom) { return kPad + t * zoom; }
double timeAt(double x, double zoom, double duration);

std::vector<double> laneTops(const std::vector<TimelineLane>& lanes);
// The first lane of a kind (audio lanes match by identifier too); none when there is none.
std::optional<int> laneIndex(const std::vector<TimelineLane>& lanes, TimelineLane::Kind kind,
                             const QString& audioID = {});

// The box of a main-track clip showing source range [a2, b2] (the clip's own
// range unless a drag shows another); one point of gap at its end, at least 3 wide.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
  bool operator==(const Box&) const = default;
};
Box clipRect(const EditorClip& clip, double top, double height, double zoom, double a2, double b2);
Box clipRect(const EditorClip& clip, double top, double height, double zoom);
// The box of an overlay on its row; rows stack upward from the lane's bottom,
// at least 10 points high, an item at least 4 wide. `rowShift` moves the row (a drag).
Box overlayRect(double start, double end, long long row, long long rows, double top, double height, double zoom,
                long long rowShift = 0);

// The visible window of the overview, in the overview's points.
struct OverviewFrame {
  double x = 0, width = 0;
};
OverviewFrame overviewFrame(double offset, double viewWidth, double zoom, double duration, double overviewWidth);
// Where a tap at `x` of an overview `width` wide puts the playhead, and the scroll that centres it.
struct OverviewSeek {
  double time = 0, scroll = 0;
};
OverviewSeek overviewSeek(double x, double width, double duration, double zoom, double viewWidth);
// The zoom slider works on ln(zoom).
double sliderToZoom(double value);
double zoomToSlider(double zoom);
inline constexpr double kSliderMin = -2.995732273553991;
inline constexpr double kSliderMax = 5.480638923341991;

}  // namespace timeline
}  // namespace pellavo

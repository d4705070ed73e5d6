/*
 * Samples video pictures at least a quarter second apart and turns the face found in each into one
 * smoothed track. analyseMedia decodes ranges of a media file and also gathers seats and movement
 * from the same pictures; takeFaceTracks follows a take's frame lines and yields a track for each
 * camera where a face was found. Both collect FaceSample entries in time order and hand them to
 * smoothFaceTrack, and both create a detector of their own when the caller passes none. Movement
 * goes through motionGrid into ActivityWindows, which compares each grid with the one before it,
 * so grids must arrive in order.
 */
#include "shorts/making/ShortFaceTracks.h"

#include "output/takes/SeekableSource.h"
#include "output/takes/TakeReader.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "shorts/finder/ShortAI.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/BlazeFaceFinder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace pellavo::shorts {

namespace {

constexpr double kStep = 0.25;      // seconds between the pictures used
constexpr double kGroupWidth = 0.6;  // faces framed together when they fit this width
// motionGrid fills a grid of this size and ActivityWindows::add ignores any other, so both must
// use the same constants.
constexpr int kColumns = 32, kRows = 18;

std::optional<ShortInfo::FaceKey> faceIn(FaceFinder& finder, const PixelBuffer& picture, double t) {
  const auto face = AutoFramer::detectFaces(finder, picture, kGroupWidth);
  if (!face) return std::nullopt;
  return ShortInfo::FaceKey{t, face->x, face->y, face->w, face->h};
}

// The upper middle of the window i−2…i+2, clipped to the list.
std::vector<double> runningMedian(const std::vector<double>& v) {
  std::vector<double> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // The end is exclusive, hence i + 3. A single wrong detection disappears: in 0.3, 0.3, 0.9,
    // 0.3, 0.3 the middle value becomes 0.3. The first and last entries see only three values.
    const size_t from = i >= 2 ? i - 2 : 0, to = std::min(v.size(), i + 3);
    std::vector<double> window(v.begin() + ptrdiff_t(from), v.begin() + ptrdiff_t(to));
    out[i] = medianValue(std::move(window));
  }
  return out;
}

// Jitter under the band never moves the value; a larger step is taken whole.
void deadBand(std::vector<double>& v) {
  if (v.empty()) return;
  double held = v.front();
  for (double& x : v) {
    // The distance is taken from the held value, not from the previous sample, so a slow drift
    // still gets through: 0.50, 0.53, 0.56 becomes 0.50, 0.50, 0.56.
    if (std::fabs(x - held) > 0.05) held = x;
    x = held;
  }
}

void twoWay(std::vector<double>& v) {
  if (v.size() < 2) return;
  // Each value moves only a quarter of the way from its already smoothed neighbour, which makes
  // the track lag behind; the pass backwards evens out that lag. For 0, 1 the first pass gives 0,
  // 0.25 and the second 0.1875, 0.25.
  for (size_t i = 0; i + 1 < v.size(); ++i) v[i + 1] = v[i] + (v[i + 1] - v[i]) * 0.25;
  // The index is unsigned, so it is tested before it is decremented; a plain i >= 0 would never
  // end.
  for (size_t i = v.size() - 1; i-- > 0;) v[i] = v[i + 1] + (v[i] - v[i + 1]) * 0.25;
}

}  // namespace

std::optional<std::vector<ShortInfo::FaceKey>> smoothFaceTrack(const std::vector<FaceSample>& samples) {
  const auto first = std::find_if(samples.begin(), samples.end(), [](const FaceSample& s) { return s.box.has_value(); });
  if (first == samples.end()) return std::nullopt;
  std::vector<double> xs, ys, ws, hs;
  // Samples before the first detection take that first box, so the track has a face from its very
  // start.
  ShortInfo::FaceKey held = *first->box;
  for (const FaceSample& s : samples) {
    if (s.box) held = *s.box;
    xs.push_back(held.x);
    ys.push_back(held.y);
    ws.push_back(held.w);
    hs.push_back(held.h);
  }
  xs = runningMedian(xs);
  ys = runningMedian(ys);
  ws = runningMedian(ws);
  hs = runningMedian(hs);
  // The dead band comes before the smoothing, which then spreads each step it lets through over
  // the neighbouring samples. In the other order the steps would stay abrupt.
  deadBand(xs);
  deadBand(ys);
  for (std::vector<double>* v : {&xs, &ys, &ws, &hs}) twoWay(*v);
  std::vector<ShortInfo::FaceKey> track;
  for (size_t i = 0; i < samples.size(); ++i) track.push_back({samples[i].t, xs[i], ys[i], ws[i], hs[i]});
  return track;
}

std::vector<double> motionGrid(const PixelBuffer& picture) {
  const int W = picture.width(), H = picture.height();
  // An empty grid also clears the stored one in ActivityWindows::add, so the next readable picture
  // only starts a new comparison.
  if (picture.format() != PixelFormat::bgra || W <= 0 || H <= 0 || !picture.plane(0)) return {};
  std::vector<double> grid;
  grid.reserve(kColumns * kRows);
  for (int i = 0; i < kRows; ++i) {
    // Adding half the height before dividing picks the middle of the cell: at height 180 the rows
    // read are 5, 15 and so on to 175. The result stays below the height for any picture, even one
    // smaller than the grid.
    const uint8_t* row = picture.row((i * H + H / 2) / kRows);
    for (int j = 0; j < kColumns; ++j) {
      const uint8_t* px = row + 4 * ((j * W + W / 2) / kColumns);
      // The bytes lie in the order blue, green, red, so px[2] is red. The result runs from 0 to
      // 255.
      grid.push_back(0.299 * px[2] + 0.587 * px[1] + 0.114 * px[0]);
    }
  }
  return grid;
}

void ActivityWindows::add(double p, std::vector<double> grid, const std::optional<ShortInfo::FaceKey>& lastFace) {
  if (!previous_.empty() && previous_.size() == grid.size() && grid.size() == size_t(kColumns * kRows)) {
    for (int i = 0; i < kRows; ++i)
      for (int j = 0; j < kColumns; ++j) {
        // Cell centres are fractions of the picture, as the face box is, and the box's x and y are
        // taken as its middle. With a face 0.1 wide, cells less than 0.16 to either side are left
        // out if they are also near enough in height.
        const double cx = (j + 0.5) / kColumns, cy = (i + 0.5) / kRows;
        // The speaker's own movement is not activity of the picture.
        if (lastFace && std::fabs(cx - lastFace->x) < 1.6 * lastFace->w && std::fabs(cy - lastFace->y) < 1.8 * lastFace->h)
          continue;
        const size_t k = size_t(i * kColumns + j);
        const double d = std::fabs(grid[k] - previous_[k]);
        // Changes of 4 or less out of 255 are left out, so that faint noise over many cells does
        // not add up to movement.
        if (d > 4) {
          energy_ += d;
          sumX_ += d * cx;
          sumY_ += d * cy;
        }
      }
  }
  previous_ = std::move(grid);
  // The picture at p still counts towards the window it closes, and the next window starts at p
  // rather than exactly one second on. Changes of 10 at x 0.2 and 30 at x 0.6 give the point x =
  // (2 + 18) / 40 = 0.5. A window without movement adds no point, which also avoids a division by
  // zero.
  if (p - windowStart_ >= 1) {
    if (energy_ > 0) points_.push_back({windowStart_ + 0.5, sumX_ / energy_, sumY_ / energy_, energy_});
    windowStart_ = p;
    energy_ = sumX_ = sumY_ = 0;
  }
}

MediaAnalysis analyseMedia(const QString& path, std::vector<std::pair<double, double>> ranges, FaceFinder* finder) {
  MediaAnalysis out;
  auto opened = Demuxer::open(path);
  if (!opened) return out;
  Demuxer& demuxer = **opened;
  const int index = demuxer.bestStream(MediaKind::video);
  if (index < 0) return out;
  std::unique_ptr<BlazeFaceFinder> own;
  if (!finder) {
    own = std::make_unique<BlazeFaceFinder>();
    finder = own.get();
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<FaceSample> samples;
  std::vector<ShortGroup::Seen> seen;
  int frames = 0;
  for (const auto& [a, b] : ranges) {
    if (!(a < b)) continue;
    // The range as a reader of 1/600 s would take it.
    const double from = std::round(std::max(a, 0.0) * 600) / 600, to = std::round(b * 600) / 600;
    // A new decoder for each range keeps frames buffered from the previous range out of this one.
    auto decoder = Decoder::create(demuxer.streams()[size_t(index)]);
    if (!decoder) continue;
    if (!demuxer.seek(from, index)) continue;
    double next = a;
    std::optional<ShortInfo::FaceKey> lastFace;
    ActivityWindows windows(a);
    DecodedOutput decoded;
    bool done = false;
    while (!done) {
      auto packet = demuxer.read();
      if (!packet) break;
      // A packet without a value marks the end of the file. It is passed on as null so that the
      // decoder gives up the frames it still holds.
      const bool end = !packet->has_value();
      if (!end && (*packet)->stream != index) continue;
      decoded.clear();
      if (!(*decoder)->decode(end ? nullptr : &(*packet)->packet, decoded)) break;
      for (const VideoFrame& frame : decoded.video) {
        const double p = frame.time;
        if (p >= to) {
          done = true;
          break;
        }
        // A seek may land before the range, and those earlier frames must be decoded for later
        // ones to build on, but they are not sampled.
        if (p < from || p < next || !frame.picture) continue;
        // The step counts from the frame actually used, so at a steady 30 frames a second every
        // eighth one is taken, about 0.267 s apart.
        next = p + kStep;
        const auto box = faceIn(*finder, *frame.picture, p);
        samples.push_back({p, box});
        if (box) lastFace = box;
        for (const ShortGroup::Seen& s : ShortGroup::frameFaces(*frame.picture, p)) seen.push_back(s);
        // Pictures without a face count too, since findSeats weighs how often a person appears
        // against this total.
        ++frames;
        windows.add(p, motionGrid(*frame.picture), lastFace);
      }
      if (end) break;
    }
    out.activity.insert(out.activity.end(), windows.points().begin(), windows.points().end());
  }
  out.faces = smoothFaceTrack(samples);
  out.seats = ShortGroup::findSeats(seen, frames);
  return out;
}

QMap<QString, std::vector<ShortInfo::FaceKey>> takeFaceTracks(const TakeReader& reader, double clockStart, double a,
                                                              double b, FaceFinder* finder) {
  QMap<QString, std::vector<ShortInfo::FaceKey>> out;
  std::vector<const TakeFormat::Manifest::Source*> cameras;
  for (const auto& source : reader.manifest().sources)
    if (source.kind == QLatin1String("camera")) cameras.push_back(&source);
  // Checked before waiting for the frame lines, so a take without a camera returns at once.
  if (cameras.empty()) return out;
  const std::vector<TakeFormat::Line>& lines = reader.waitForFrames();
  std::unique_ptr<BlazeFaceFinder> own;
  if (!finder) {
    own = std::make_unique<BlazeFaceFinder>();
    finder = own.get();
  }
  const double from = clockStart + a, to = clockStart + b;
  for (const auto* camera : cameras) {
    double next = from;
    // Each segment's file is opened once and read forward along the short.
    std::map<int64_t, std::unique_ptr<SeekableSource>> streams;
    std::vector<FaceSample> samples;
    for (const TakeFormat::Line& line : lines) {
      if (line.k != QLatin1String("frame") || !line.t || !line.src) continue;
      const double t = *line.t;
      if (t < from || t > to || t < next) continue;
      const auto it = line.src->find(camera->id);
      if (it == line.src->end()) continue;
      // The step moves on only when this camera has a frame in the line; lines that lack it do not
      // use up the sample.
      next = t + kStep;
      const int64_t segment = it->second[0];
      if (segment < 0 || segment >= int64_t(camera->segments.size())) continue;
      auto stream = streams.find(segment);
      if (stream == streams.end()) {
        auto made = reader.openStream(camera->id, segment);
        // A stream that fails to open is stored as null, so it is not tried again for each later
        // frame of the segment.
        stream = streams.emplace(segment, made ? std::move(*made) : nullptr).first;
      }
      const PixelBufferRef picture = stream->second ? stream->second->frame(it->second[1]) : nullptr;
      // A picture that cannot be read still gives a sample without a box, and the track bridges it
      // with the face held from its neighbours.
      samples.push_back({t, picture ? faceIn(*finder, *picture, t) : std::nullopt});
    }
    if (auto track = smoothFaceTrack(samples)) out.insert(camera->id, std::move(*track));
  }
  return out;
}

}  // namespace pellavo::shorts

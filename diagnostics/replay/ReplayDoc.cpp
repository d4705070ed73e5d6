/*
 * Turns a captured run into a JSON decision list and reads such a list back, and tests by drawing
 * whether a trigger that arrives just before or just after a frame changes the pictures. Doc::make
 * gathers the records under the capture's lock, toJson lays them out and writeDecisionList saves
 * them; fromJson expects the same keys and gives up at the first entry it cannot read. The race
 * test works on its own renderer, backdrop and pairs of moment engines, and compares fingerprints
 * of what the two engines of a pair draw.
 */
#include "diagnostics/replay/ReplayDoc.h"

#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/LabCamera.h"
#include "platform/picture/PictureRenderer.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <map>

namespace pellavo::ReplayLab {


// Frame and state times are rebased to t0, so frames drawn before t0 come out negative; events
// keep the times they were given. The capture's lock is held from the states to the notes, so the
// three belong to the same instant. A caller must not hold that lock already.
Doc Doc::make(const Capture& capture, std::vector<MomentEngine::Event> events, double t0) {
  Doc doc;
  doc.t0 = t0;
  doc.events = std::move(events);
  std::lock_guard guard(capture.lock);
  doc.states = capture.states;
  for (const FrameRec& f : capture.frames) {
    // An entry is added where the state index differs from the last one, so the list holds
    // changes, not frames. Frames at 0.0, 0.1, 0.2 and 0.3 with states 0, 0, 1, 1 give [0.0, 0]
    // and [0.2, 1].
    if (doc.stateAt.empty() || int(doc.stateAt.back()[1]) != f.state) doc.stateAt.push_back({f.time - t0, double(f.state)});
    doc.frames.push_back(f.time - t0);
  }
  for (const auto& [at, text] : capture.notes) doc.notes.push_back(QString::asprintf("%.2f ", at) + text);
  return doc;
}

QJsonObject Doc::toJson() const {
  QJsonArray statesJson, stateAtJson, eventsJson, framesJson, notesJson;
  for (const StateRec& s : states) statesJson.append(s.toJson());
  for (const auto& pair : stateAt) stateAtJson.append(QJsonArray{pair[0], pair[1]});
  for (const auto& e : events) eventsJson.append(e.toJson());
  for (double f : frames) framesJson.append(f);
  for (const QString& n : notes) notesJson.append(n);
  return {{QStringLiteral("t0"), t0},
          {QStringLiteral("states"), statesJson},
          {QStringLiteral("stateAt"), stateAtJson},
          {QStringLiteral("events"), eventsJson},
          {QStringLiteral("frames"), framesJson},
          {QStringLiteral("notes"), notesJson}};
}

// Strict on purpose of comparison: a missing key, a wrong type or one unreadable entry rejects the
// whole document, so a returned Doc has no silently dropped records. Unknown extra keys are
// ignored.
std::optional<Doc> Doc::fromJson(const QJsonObject& o) {
  for (const char* key : {"states", "stateAt", "events", "frames", "notes"})
    if (!o.value(QLatin1String(key)).isArray()) return std::nullopt;
  if (!o.value(QStringLiteral("t0")).isDouble()) return std::nullopt;
  Doc doc;
  doc.t0 = o.value(QStringLiteral("t0")).toDouble();
  for (const QJsonValue& v : o.value(QStringLiteral("states")).toArray()) {
    auto s = StateRec::fromJson(v.toObject());
    if (!s) return std::nullopt;
    doc.states.push_back(std::move(*s));
  }
  for (const QJsonValue& v : o.value(QStringLiteral("stateAt")).toArray()) {
    const QJsonArray pair = v.toArray();
    // The size is tested first, so the two index reads below it stay inside the array.
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
    doc.stateAt.push_back({pair[0].toDouble(), pair[1].toDouble()});
  }
  for (const QJsonValue& v : o.value(QStringLiteral("events")).toArray()) {
    auto e = MomentEngine::Event::fromJson(v);
    if (!e) return std::nullopt;
    doc.events.push_back(std::move(*e));
  }
  for (const QJsonValue& v : o.value(QStringLiteral("frames")).toArray()) {
    if (!v.isDouble()) return std::nullopt;
    doc.frames.push_back(v.toDouble());
  }
  for (const QJsonValue& v : o.value(QStringLiteral("notes")).toArray()) {
    if (!v.isString()) return std::nullopt;
    doc.notes.push_back(v.toString());
  }
  return doc;
}

void writeDecisionList(const QString& folder, const Capture& capture, const std::vector<MomentEngine::Event>& events,
                       double t0) {
  // A number JSON cannot hold fails the encoding: nothing is written then.
  const auto bytes = encodeJson(Doc::make(capture, events, t0).toJson());
  // Leaving before the file is opened matters: opening truncates, and a list from an earlier run
  // stays as it was when the encoding fails.
  if (!bytes) return;
  QFile file(QDir(folder).filePath(QStringLiteral("karar-listesi.json")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(*bytes);
}

QImage raceBackdrop() {
  // On a little-endian machine this format lies in memory as B, G, R, A, which lets raceTest copy
  // the rows straight into a bgra buffer.
  QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(128, 128, 128));
  const QImage base = labPicture();
  if (base.isNull()) return out;
  // The larger of the two ratios covers both sides. A 1440×1080 picture gets max(1.33, 1.0), is
  // drawn 1920×1440 from the top left corner, and loses its lowest 360 rows.
  const double scale = std::max(1920.0 / base.width(), 1080.0 / base.height());
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, base.width() * scale, base.height() * scale), base);
  return out;
}

// Runs three trials for each moment followed by the next one, plus one for `hold`: three moments
// and a hold make 3 × 3 + 1 = 10. With fewer than two moments nothing is tried, not even the hold,
// and the result is 0 of 0.
RaceResult raceTest(const std::vector<Moment>& moments, const std::optional<Moment>& hold, const MomentLibrary* library) {
  RaceResult result;
  if (moments.size() < 2) {
    print(QStringLiteral("yarış denemesi: an yok"));
    return result;
  }
  auto context = makeContext();
  const QImage backdropImage = raceBackdrop();
  auto backdropBuffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!backdropBuffer) return result;
  // Copied row by row, so the image and the buffer may differ in bytes per line.
  for (int y = 0; y < 1080; ++y) std::memcpy(backdropBuffer->row(y), backdropImage.constScanLine(y), 1920 * 4);
  backdropBuffer->setOpaque(true);
  const Picture backdrop = Picture::fromBuffer(backdropBuffer);
  auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  std::map<QString, Moment> byId;
  // emplace keeps the first moment of an id; a later duplicate, the hold included, does not
  // replace it.
  for (const Moment& m : moments) byId.emplace(m.id, m);
  if (hold) byId.emplace(hold->id, *hold);
  const auto lookup = [byId, library](const QString& id) -> std::optional<Moment> {
    if (const auto found = byId.find(id); found != byId.end()) return found->second;
    return library ? library->moment(id) : std::nullopt;
  };
  // Frame 0 falls on 1000.0, the same time the first moment is triggered with, so that moment
  // starts with the first frame drawn.
  const auto frameTime = [](int n) { return 1000.0 + n / 30.0; };
  const auto draw = [&](MomentEngine::Engine& engine, int n) -> QString {
    PixelBufferRef buffer = pool ? pool->make() : nullptr;
    if (!buffer) return {};
    const Picture drawn = engine.process(backdrop, false, std::nullopt, std::nullopt, 1920, 1080, frameTime(n));
    if (!context->render(drawn, *buffer)) return {};
    return fingerprint(*buffer).sha;
  };
  // `a` has its late trigger before frame `from`, while `b` draws that frame first and gets the
  // trigger from `between`. The remaining frames up to and including `to` must then match as well.
  // Moving `between` ahead of the draws would give both engines the same order and test nothing.
  const auto compare = [&](MomentEngine::Engine& a, MomentEngine::Engine& b, int from, int to,
                           const std::function<void()>& between) {
    const QString first = draw(a, from);
    const QString second = draw(b, from);
    between();
    if (first != second) return false;
    for (int n = from + 1; n <= to; ++n)
      if (draw(a, n) != draw(b, n)) return false;
    return true;
  };

  for (size_t i = 0; i < moments.size(); ++i) {
    const Moment& a = moments[i];
    // The index wraps, so the last moment is followed by the first: three moments give 0→1, 1→2
    // and 2→0.
    const Moment& b = moments[(i + 1) % moments.size()];
    for (const int k : {8, 20, 31}) {
      MomentEngine::Engine e1(true, lookup), e2(true, lookup);
      e1.trigger(a.id, false, 1000, 0);
      e2.trigger(a.id, false, 1000, 0);
      // Both engines draw the same k frames first, so they reach the race in the same state and a
      // difference can come from the order alone.
      for (int n = 0; n < k; ++n) {
        (void)draw(e1, n);
        (void)draw(e2, n);
      }
      // 4 ms after frame k and well before the next one, 33 ms away. For k = 8 the frame is at
      // 1000.267 and the trigger at 1000.271, so its stamp lies between frames 8 and 9 whichever
      // way it arrives.
      const double late = frameTime(k) + 0.004;
      e1.trigger(b.id, false, late, 0);
      const bool alike = compare(e1, e2, k, k + 4, [&] { e2.trigger(b.id, false, late, 0); });
      ++result.total;
      if (alike) ++result.same;
      else print(QStringLiteral("  yarış farklı: %1 → %2, kare %3").arg(a.title, b.title).arg(k));
    }
  }
  // The same race for pressing a held moment, with no other moment running: five frames of lead,
  // then frames 5 to 12 are compared.
  if (hold) {
    MomentEngine::Engine e1(true, lookup), e2(true, lookup);
    for (int n = 0; n < 5; ++n) {
      (void)draw(e1, n);
      (void)draw(e2, n);
    }
    const double late = frameTime(5) + 0.004;
    e1.setHeld(hold->id, true, QStringLiteral("lab"), std::nullopt, late);
    const bool alike =
        compare(e1, e2, 5, 12, [&] { e2.setHeld(hold->id, true, QStringLiteral("lab"), std::nullopt, late); });
    ++result.total;
    if (alike) ++result.same;
    else print(QStringLiteral("  yarış farklı: basılı ") + hold->title);
  }
  print(QStringLiteral("yarış denemesi: %1/%2 aynı").arg(result.same).arg(result.total));
  return result;
}

std::shared_ptr<const KitTransitionItem> transitionTitled(const QString& title,
                                                          const std::vector<std::shared_ptr<const KitTransitionItem>>& list) {
  // The first match wins and null entries are passed over; null is returned when no title matches.
  for (const auto& item : list)
    if (item && item->title == title) return item;
  return nullptr;
}

std::optional<Moment> momentTitled(const QString& title, const std::vector<Moment>& list) {
  for (const Moment& m : list)
    if (m.title == title) return m;
  return std::nullopt;
}

}  // namespace pellavo::ReplayLab

// A take's log (alerts, chat, moments, the program sound's level) turned into
// the finder's input, every time in take time.

#include "output/takes/TakeReader.h"
#include "shorts/engine/ShortsCenter.h"

namespace pellavo::shorts {

ShortFinder::Input ShortsCenter::readTakeSignals(double duration, std::vector<SilenceCut::Span> words,
                                                 std::vector<ShortFinder::AudioEvent> events,
                                                 std::optional<VisualTrack> visual, std::optional<FrameSource> frames,
                                                 const TakeReader& reader, double clockStart,
                                                 std::function<std::optional<QString>(const QString&)> momentTitle) {
  ShortFinder::Input input;
  input.duration = duration;
  input.words = std::move(words);
  input.audioEvents = std::move(events);
  input.visual = std::move(visual);
  input.frames = std::move(frames);

  std::vector<double> alerts;
  for (const TakeReader::Timed& shown : reader.shows())
    if (shown.show.op == QLatin1String("alert")) alerts.push_back(shown.t - clockStart);
  ShortFinder::fillChats(input, reader.chats(), alerts, clockStart);

  for (const QJsonObject& o : reader.moments()) {
    const auto event = MomentEngine::Event::fromJson(o);
    if (!event || (event->kind != QLatin1String("fire") && !event->on)) continue;
    const double t = event->time - clockStart;
    input.moments.push_back(t);
    input.momentLog.push_back({t, (momentTitle ? momentTitle(event->id) : std::nullopt).value_or(event->id)});
  }

  // Every third line is enough for the level curve and keeps the list a third as long.
  const std::vector<TakeFormat::Line>& lines = reader.waitForFrames();
  for (size_t i = 0; i < lines.size(); i += 3) {
    const TakeFormat::Line& line = lines[i];
    if (line.k != QLatin1String("frame") || !line.t || !line.a || line.a->size() < 5) continue;
    input.levels.push_back({*line.t - clockStart, double((*line.a)[4])});
  }
  return input;
}

}  // namespace pellavo::shorts

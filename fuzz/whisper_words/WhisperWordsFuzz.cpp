// Whisper transcripts, the model's ready marker and the hub's file listing
// come from files and servers outside the studio. Whatever is read must align
// without fault into a list sorted by start, and the marker and the list must
// keep their rules. Caption and translation lines come from the decoder and
// from translator programs: cleaning one keeps only words it had, and its
// loop count is never negative; a transcript's raw pieces lose whole pieces only.

#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperHub.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperWords.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // An empty folder may be read: the model's users fall back to the download folder then.
  (void)WhisperModel::decodeMarker(bytes);

  // Every file kept names a plain file at the top and can be checked.
  if (auto files = readHubTree(bytes)) {
    for (const HubFile& f : *files)
      if (f.path.contains(u'/') || f.path == QLatin1String("..") || f.size < 0 ||
          (f.sha256.size() != 64 && f.gitBlob.size() != 40))
        std::abort();
  }

  const QString line = QString::fromUtf8(bytes);
  const QStringList said = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  const QStringList kept = withoutInventedPhrases(line).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (qsizetype i = 0, at = 0; i < kept.size(); ++i, ++at) {
    while (at < said.size() && said[at] != kept[i]) ++at;
    if (at == said.size()) std::abort();
  }
  if (whisperLongestRepeat(line) < 0) std::abort();

  const std::vector<SilenceCut::Span> words = wordsFromJSON(bytes);
  if (words.size() > 400) return 0;  // alignment is quadratic in the worst case
  // A decoder's raw pieces lose only whole pieces, the kept ones unchanged and in order.
  const std::vector<SilenceCut::Span> pieces = withoutInventedPieces(words);
  for (size_t i = 0, at = 0; i < pieces.size(); ++i, ++at) {
    while (at < words.size() && !(words[at] == pieces[i])) ++at;
    if (at == words.size()) std::abort();
  }
  // The same words as their own reference, shifted, over speech everywhere.
  std::vector<SilenceCut::Span> reference = words;
  for (auto& w : reference) w.start += 0.5, w.end += 0.5;
  const std::vector<SilenceCut::Span> speech = {{-1e9, 1e9, {}, {}, {}}};
  const std::vector<SilenceCut::Span> aligned = whisperAlignWords(reference, words, speech);
  for (size_t i = 1; i < aligned.size(); ++i)
    if (aligned[i].start < aligned[i - 1].start) std::abort();
  return 0;
}

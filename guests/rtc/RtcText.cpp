/*
 * Picks single facts out of SDP and candidate lines, rewrites the Opus parameters of an SDP text,
 * parses channel messages and maps ICE states. The SDP functions share one way of splitting, at
 * CRLF, and join with the same separator, so untouched lines survive as they were. Input that
 * doesn't fit yields an empty string, -1, nullopt or the unchanged text.
 */
#include "guests/rtc/RtcText.h"

#include <QJsonDocument>
#include <QStringList>

namespace pellavo::rtc {

namespace {

QStringList sdpLines(const QString& sdp) { return sdp.split(QStringLiteral("\r\n")); }

// "a=rtpmap:111 opus/48000/2" → 111; -1 when the type is no number.
int rtpmapType(const QString& line) {
  const QString rest = line.mid(9);
  bool ok = false;
  const int type = rest.section(QLatin1Char(' '), 0, 0).toInt(&ok);
  // RTP payload types have seven bits, so a number outside 0…127 is refused too.
  return ok && type >= 0 && type < 128 ? type : -1;
}

}  // namespace

QString fingerprintLine(const QString& sdp) {
  for (const QString& line : sdpLines(sdp))
    if (line.startsWith(QLatin1String("a=fingerprint:"))) return line;
  return {};
}

QString rewriteOpus(const QString& sdp) {
  QStringList lines = sdpLines(sdp);
  qsizetype at = -1;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(QLatin1String("a=rtpmap:")) && lines[i].toLower().contains(QLatin1String("opus/48000"))) {
      at = i;
      break;
    }
  if (at < 0) return sdp;
  const QString type = lines[at].mid(9).section(QLatin1Char(' '), 0, 0);
  const QString fmtp = QStringLiteral("a=fmtp:") + type +
                       QStringLiteral(" minptime=10;useinbandfec=1;usedtx=0;stereo=0;maxaveragebitrate=64000");
  // The closing space keeps type 11 from matching a line for type 111.
  const QString prefix = QStringLiteral("a=fmtp:") + type + QLatin1Char(' ');
  for (QString& line : lines)
    if (line.startsWith(prefix)) {
      line = fmtp;
      return lines.join(QStringLiteral("\r\n"));
    }
  // No parameters for this type yet: the new line goes right after its rtpmap, which keeps it in
  // the same media section.
  lines.insert(at + 1, fmtp);
  return lines.join(QStringLiteral("\r\n"));
}

OfferPayloads offerPayloads(const QString& sdp) {
  OfferPayloads found;
  int firstH264 = -1;
  const QStringList lines = sdpLines(sdp);
  for (const QString& line : lines) {
    if (!line.startsWith(QLatin1String("a=rtpmap:"))) continue;
    const int type = rtpmapType(line);
    if (type < 0) continue;
    const QString lower = line.toLower();
    if (found.opus < 0 && lower.contains(QLatin1String(" opus/48000"))) found.opus = type;
    if (!lower.contains(QLatin1String(" h264/90000"))) continue;
    if (firstH264 < 0) firstH264 = type;
    if (found.h264 >= 0) continue;
    // The parameters may stand anywhere in the text, so the whole of it is searched for each H264
    // type. With 96 in mode 0 and 98 in mode 1 the result is 98; with 96 alone it falls back to
    // 96.
    const QString prefix = QStringLiteral("a=fmtp:%1 ").arg(type);
    for (const QString& f : lines)
      if (f.startsWith(prefix) && f.contains(QLatin1String("packetization-mode=1"))) {
        found.h264 = type;
        break;
      }
  }
  if (found.h264 < 0) found.h264 = firstH264;
  return found;
}

std::optional<QJsonObject> readChannelMessage(const QByteArray& bytes) {
  // Checked before parsing, so an oversized message costs no JSON work; exactly 64,000 bytes is
  // already too long.
  if (bytes.size() >= kChannelMessageLimit) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

LinkReport mapIceState(IceState state) {
  switch (state) {
    case IceState::connected:
    case IceState::completed: return LinkReport::connected;
    case IceState::disconnected: return LinkReport::unstable;
    case IceState::failed: return LinkReport::failed;
    case IceState::closed: return LinkReport::closed;
    case IceState::fresh:
    case IceState::checking: break;
  }
  return LinkReport::none;
}

QString candidateAddress(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Counting from 0, word 4 follows foundation, component, transport and priority.
  return words.size() > 4 ? words[4] : QString();
}

QString candidateType(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const qsizetype at = words.indexOf(QStringLiteral("typ"));
  return at >= 0 && at + 1 < words.size() ? words[at + 1] : QString();
}

}  // namespace pellavo::rtc

#pragma once
// The texts a guest connection reads and writes around the engine: the SDP
// lines the host looks at (fingerprint, payload types, the Opus line of its
// answer), the data channel's messages and the ICE state as the studio names
// it. Pure functions over outside bytes, so they are fuzzed and tested apart
// from the engine.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo::rtc {

inline constexpr qsizetype kChannelMessageLimit = 64'000;

// The first "a=fingerprint:" line of an offer, whole; empty when there is none.
QString fingerprintLine(const QString& sdp);

// The answer with the host's Opus parameters on its first Opus payload type.
// An answer without an Opus line comes back unchanged.
QString rewriteOpus(const QString& sdp);

// Payload types the host sends with, as the guest's offer lists them: the
// first "opus/48000" and the first H264 with packetization-mode=1 (the first
// H264 at all when none says so). -1 when the offer has none.
struct OfferPayloads {
  int opus = -1;
  int h264 = -1;
  bool operator==(const OfferPayloads&) const = default;
};
OfferPayloads offerPayloads(const QString& sdp);

// One text message of the data channel: a JSON object under the size limit,
// else nothing.
std::optional<QJsonObject> readChannelMessage(const QByteArray& bytes);

// The engine's ICE connection states and what the studio makes of them.
enum class IceState { fresh, checking, connected, completed, failed, disconnected, closed };
enum class LinkReport { none, connected, unstable, failed, closed };
LinkReport mapIceState(IceState state);

// The address part of an ICE candidate line ("candidate:… udp 2122 ADDR PORT typ …"),
// empty when the line is too short.
QString candidateAddress(const QString& line);
// Its "typ" word ("host", "srflx", "relay", …), empty when missing.
QString candidateType(const QString& line);

}  // namespace pellavo::rtc

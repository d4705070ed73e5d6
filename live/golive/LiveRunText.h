#pragma once
// The texts the running go-live engine writes: the health line, the encoder
// outputs of the add and remove lines, the time-limit notes, a failed
// preparation's status text, and the check for
// a typed server address that carries what looks like a stream key.

#include "platforms/account/Platform.h"
#include "output/encoder/LiveEncoder.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

// "<id> <kbps> kbps, atılan <dropped>, yeniden bağlanma <reconnects>" (the rate cut to whole kbps).
QString healthPublisherText(const QString& id, double kbps, int64_t dropped, int64_t reconnects);
// "[yayın] sağlık: " + the publisher texts sorted + " · kodlayıcı " + the outputs + " · <fps> kare/sn".
QString healthLine(QStringList publisherTexts, const std::vector<LiveEncoder::RenditionStats>& outputs,
                   int64_t framesSinceLastLine);
// "<label>→<sinks>, …" in the encoder's order.
QString outputsText(const std::vector<LiveEncoder::SinkCount>& counts);

// "8 saat" when the limit is whole hours, else "45 dakika".
QString limitDurationText(int minutes);
// The count-down or reached note for a destination live `elapsedMinutes`
// under a limit of `limitMinutes`; none while the warning is not due.
std::optional<QString> timeLimitNote(Platform platform, int limitMinutes, int64_t elapsedMinutes);

// What a destination's line says of a failed preparation; YouTube's failures explained.
QString preparationFailureText(Platform platform, const Failure& failure);

// A typed server address whose path goes on after the application name with
// a long opaque part, or whose query names a key or token: the stream key was
// most likely pasted into the address, where it would show and be logged.
bool serverSeemsToCarryKey(const QString& server);

}  // namespace pellavo

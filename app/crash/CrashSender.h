#pragma once
// Sending one crash report to the maker's service. Each post has a connection
// of its own that keeps no cookies, cache or credentials; the report is not
// tied to the user's account.

#include "app/crash/CrashReport.h"

#include <QByteArray>
#include <QUrl>

namespace pellavo::CrashSender {

constexpr int kTimeoutMs = 30'000;
inline const QString kPath = QStringLiteral("v1/app/diagnostics");

// Reports leave the machine only over https; plain http only to this machine.
bool allowedDestination(const QUrl& base);
// The base address with the service path appended.
QUrl endpoint(const QUrl& base);
// The JSON body of one report.
QByteArray body(const CrashReport& report);

// Posts and waits (in a local event loop of the calling thread) for the
// answer; returns the one result line, "[sorun] döküm gönderildi: …" or
// "[sorun] döküm gönderilemedi: …". Any thread with no other event loop running.
QString post(const CrashReport& report, const QUrl& base);

}  // namespace pellavo::CrashSender

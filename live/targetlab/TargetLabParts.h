#pragma once
// The steps of the destination check, one file each.

#include "platforms/account/Platform.h"

#include <QString>

#include <optional>

namespace pellavo {

class LiveCenter;

// Sample values of the run. The query-string key has the shape of a
// Facebook key; the edge address the shape of a Facebook upload server.
inline const QString kQueryKey = QStringLiteral("4821?s_bl=1&s_fbp=dfw5c&s_ow=10");
inline const QString kFacebookEdge = QStringLiteral("rtmps://edgetee-upload-ams2-1.xx.fbcdn.net:443/rtmp/");

// The destinations set up with a stream key rather than an account.
inline constexpr Platform kKeyPlatforms[] = {Platform::tiktok,   Platform::instagram, Platform::facebook,
                                             Platform::linkedin, Platform::telegram,  Platform::rumble};

// Lets the main thread's events run for the given time.
void runMainLoop(double seconds);

// Prints each check's line and counts the failed ones.
class CheckTally {
 public:
  bool check(bool passed, const QString& text);
  // Failures already printed on their own lines (a picture that was not drawn).
  void add(int failures) { failed_ += failures; }
  int failed() const { return failed_; }

 private:
  int failed_ = 0;
};

// The fourteen rule checks, with the set-up steps between them.
void runRuleChecks(LiveCenter& lc, CheckTally& tally);
// The state the pictures show, then both appearances' pictures; how many were not drawn.
int drawTargetPictures(LiveCenter& lc, const QString& folder, const QString& language);
// The publishing test; an exit status after a fatal error, else none.
std::optional<int> runPublishingTest(const QString& address, CheckTally& tally);

}  // namespace pellavo

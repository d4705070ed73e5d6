#pragma once
// Whisper models fetched from a model hub by their repository name
// ("openai/whisper-base"): the hub's file listing gives each file's size and
// digest, each file is fetched into the model's folder, size-limited and
// checked, and nothing that does not match is ever kept.

#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

// Set by whoever gives up on a step; the step looks at it between its pieces of work.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Where and how the hub is reached, read from the environment as the hub's
// own client reads it.
struct HubAccess {
  QString endpoint = QStringLiteral("https://huggingface.co");
  QByteArray token;              // sent to the endpoint's host only; never logged
  double downloadTimeout = 10;   // seconds without a byte before a file's fetch gives up
  double listingTimeout = 10;    // the same for the file listing
  // HF_ENDPOINT, HF_TOKEN, HF_HUB_DOWNLOAD_TIMEOUT, HF_HUB_ETAG_TIMEOUT.
  static HubAccess fromEnvironment();
};

// One file of a repository's listing.
struct HubFile {
  QString path;        // a plain name at the top of the repository
  int64_t size = 0;
  QByteArray sha256;   // large files: 64 lower-case hex digits
  QByteArray gitBlob;  // small files: the git blob SHA-1, 40 lower-case hex digits
};

// The listing of GET {endpoint}/api/models/{repo}/tree/main. Entries that are
// not plain files at the top (folders, nested paths) are left out; a file
// entry without a usable size or digest fails the whole listing.
Result<std::vector<HubFile>> readHubTree(const QByteArray& bytes);

// The files a model folder must hold, in the order they are fetched (the
// weights last, so that the small files' failures show first).
const std::vector<QString>& whisperModelFiles();

// Beside the files, the SHA-256 the hub listed for the weights (hex, one
// line): what a pack made of them later checks them against.
inline constexpr const char* kWhisperWeightsDigestName = "whisper.sha256";

// Whether `repo` is an owner/name pair of plain names.
bool hubRepoName(const QString& repo);

// The codes of a download's failures, so that the caller tells the user which:
// the server refused (a status; for good, or one asking again may change),
// stopped sending, sent a file short or one
// whose digest is not the listed one, or could not be reached at all.
inline constexpr const char* kHubRefusedCode = "refused";
// Refused for good: no such model or file (404), or not without a token (401, 403).
inline constexpr const char* kHubDeniedCode = "denied";
inline constexpr const char* kHubStallCode = "stall";
inline constexpr const char* kHubShortCode = "short";
inline constexpr const char* kHubDigestCode = "digest";
inline constexpr const char* kHubNetworkCode = "network";

// Fetches the model files of `repo` into `folder`. Files already there with
// the listed size and digest are kept. `progress` gets the bytes done and the
// total (any thread). Returns `folder`. Blocks.
Result<QString> downloadFromHub(const HubAccess& access, const QString& repo, const QString& folder,
                                const std::function<void(int64_t, int64_t)>& progress, const CancelFlag& cancel);
// The bytes downloadFromHub fetches for `repo` into an empty folder: the
// listed sizes of its model files. Blocks.
Result<int64_t> hubDownloadSize(const HubAccess& access, const QString& repo, const CancelFlag& cancel);

}  // namespace pellavo

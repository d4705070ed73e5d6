#pragma once
// Every key the studio keeps in the user defaults, one row each: the key as
// stored in the file, the type of its value, its default and what it means.
// A new setting is one row here; reading it with another type fails to compile.
// Keys made per platform, per kit or per item are a family: prefix, suffix,
// and `at(id)` makes the key. The stored keys must never change: users'
// files written by earlier versions are read with them.
//
// Lists and records have no default (they start empty); a text, number or
// flag whose default is worked out at run time has an empty one here and its
// reader says what absent means.

#include "support/SettingKey.h"

#include <vector>

// KEY(name, "key", type, default, "meaning")
// FAMILY(name, "prefix", "suffix", type, default, "meaning")
#define PELLAVO_SETTINGS(KEY, FAMILY)                                                                                 \
  /* The application */                                                                                             \
  KEY(appLanguage, "app.language", QString, "", "the interface language's code; empty follows the system")         \
  KEY(appleLanguages, "AppleLanguages", QStringList, {}, "the language list kept beside app.language for older readers") \
  KEY(launchFilm, "launch.film", bool, true, "the launch film plays at start (a text or a number also counts)")   \
  KEY(launchSound, "launch.sound", bool, true, "the launch film has sound (a text or a number also counts)")      \
  KEY(mainWindowFrame, "window.main", QJsonObject, {}, "the main window's frame when not maximised (x, y, width, height) and maximised") \
  KEY(diagnosticsMode, "diagnostics.mode", QString, "", "crash reports: always, never, or ask when anything else") \
  KEY(diagnosticsSeen, "diagnostics.seen", QString, "", "when the crash reports were last looked at (ISO date)")   \
  KEY(updateSeen, "update.seen", QString, "", "the newest release the user has been told of")                     \
  KEY(updatePublicKeys, "update.publicKeys", QStringList, {}, "release signing keys replacing the built-in ones") \
  KEY(vcamRepairedAt, "vcam.repairedAt", QJsonValue, {}, "when the virtual camera was last repaired (seconds or ISO date)") \
  KEY(marketTab, "market.tab", QString, "mine", "the kit library's opening tab: mine or store")                   \
  /* Accounts and platforms */                                                                                      \
  KEY(accountService, "account.service", QString, "", "the account service's address; empty: the built-in one")  \
  KEY(accountWebsite, "account.website", QString, "", "the account website's address; empty: the built-in one")  \
  KEY(accountUser, "account.user", QJsonObject, {}, "the signed-in user as last verified")                         \
  KEY(accountVerified, "account.verified", QString, "", "when the signed-in user was last verified (ISO date)")   \
  KEY(platformsEndpoints, "platforms.endpoints", QJsonObject, {}, "web API addresses replacing the platforms' own") \
  KEY(platformsClientIDs, "platforms.clientIDs", QJsonObject, {}, "the platforms' app client ids replacing the built-in ones") \
  FAMILY(liveAccount, "live.account.", "", QJsonObject, {}, "a destination's record, per platform")               \
  FAMILY(liveEndpoint, "live.endpoint.", "", QString, "", "a live feed's address replacing the built-in one, per feed") \
  KEY(liveTwitchClientID, "live.twitch.clientID", QString, "", "the Twitch app's client id for the live feeds")   \
  KEY(liveXClientID, "live.x.clientID", QString, "", "the X app's client id for the live feeds")                  \
  FAMILY(liveXSubscriptions, "live.x.subs.", "", QJsonObject, {}, "X activity subscriptions, per client and user") \
  FAMILY(liveCategories, "live.categories.", "", QJsonArray, {}, "a platform's category list, per platform and language") \
  FAMILY(liveCategoriesAt, "live.categories.", ".at", double, 0, "when that category list was fetched (seconds)")  \
  KEY(liveIngestYouTube, "live.ingest.youtube", QString, "", "YouTube's ingest address; empty: the built-in one") \
  KEY(liveIngestTwitch, "live.ingest.twitch", QString, "", "Twitch's ingest address; empty: the built-in one")    \
  KEY(rtmpCaFiles, "rtmp.caFiles", QJsonValue, {}, "a destination's own CA file (PEM) to trust, by \"host:port\" or \"host\"")                  \
  /* Going live */                                                                                                  \
  KEY(liveCenter, "live.center", QJsonObject, {}, "the stream's details: title, category and the like")           \
  KEY(liveAutoAlerts, "live.autoAlerts", bool, true, "chat events show as alerts on their own")                   \
  KEY(liveAlertLook, "live.alertLook", QString, "builtin:alert/kart", "the look of the alerts")                   \
  KEY(liveWidget, "live.widget", QJsonObject, {}, "the floating live window's frame")                              \
  KEY(liveWidgetAuto, "live.widget.auto", bool, true, "the floating live window opens by itself on air")          \
  KEY(liveInspectorWidth, "live.inspector.width", double, 320, "width of the live page's inspector, in points")   \
  KEY(page, "page", QJsonObject, {}, "the page view's choices")                                                    \
  /* Output and recording */                                                                                        \
  KEY(outputResolution, "outputResolution", QString, "", "the program's resolution; empty or unknown: HD")                \
  KEY(outputFormat, "outputFormat", QString, "", "the program's shape: wide or tall; empty: wide")                \
  KEY(outputFps, "output.fps", int64_t, 30, "frames a second of the program: 30 or 60")                           \
  KEY(verticalStyle, "vertical.style", QString, "", "the vertical output: camera, or auto for anything else")     \
  KEY(recordSources, "record.sources", bool, true, "recordings keep every source apart as well")                  \
  KEY(recordLast, "record.last", QString, "", "the folder of the last recording")                                 \
  /* The switcher and the stage */                                                                                  \
  KEY(transition, "transition", QString, "", "the transition kind as older versions stored it: cut or fade")      \
  KEY(transitionStyle, "transition.style", QString, "", "the transition style; empty: the kind above, else fade") \
  KEY(transitionDuration, "transitionDuration", double, 0.5, "length of the transition, in seconds")               \
  KEY(stageHidden, "stageHidden", QStringList, {}, "scenes hidden from the stage")                                 \
  KEY(stageSideWidth, "stage.sideWidth", double, 266, "width of the stage page's side column, in points")         \
  KEY(systemCameras, "systemCameras", QJsonObject, {}, "the system cameras seen so far, by id")                    \
  KEY(systemCamerasOrder, "systemCameras.order", QStringList, {}, "the order of the system cameras")               \
  KEY(camerasAdded, "cameras.added", QStringList, {}, "the cameras of the catalogue the user added")               \
  KEY(camerasOff, "cameras.off", bool, false, "every camera is switched off")                                      \
  KEY(camerasOffIDs, "cameras.offIDs", QStringList, {}, "the cameras switched off one by one")                     \
  KEY(camerasAutosleep, "cameras.autosleep", bool, true, "cameras sleep while the studio is not looked at")       \
  FAMILY(cameraFormat, "camera.format.", "", QString, "", "a camera's chosen format, per camera")                  \
  KEY(instaNetwork, "insta.network", QString, "", "the Wi-Fi network of the last Insta360 camera")                \
  KEY(djiPairingConstant, "dji.pairingConstant", QString, "", "the DJI pairing constant replacing the built-in one") \
  KEY(wifiNetworks, "wifi.networks", QStringList, {}, "the Wi-Fi networks the cameras joined")                     \
  KEY(wifiLast, "wifi.last", QString, "", "the Wi-Fi network the cameras last joined")                             \
  KEY(screenIncludeSelf, "screen.includeSelf", bool, false, "the studio's own windows show in screen shares")     \
  KEY(secretGuardEnabled, "secretGuard.enabled", bool, true, "secrets on shared screens are masked")              \
  KEY(secretGuardStrict, "secretGuard.strict", bool, true, "long random-looking strings are masked too")          \
  KEY(secretGuardWords, "secretGuard.words", QStringList, {}, "the user's own words to mask")                      \
  KEY(secretGuardManagers, "secretGuard.managers", QStringList, {}, "password managers whose windows are masked")  \
  /* Sound */                                                                                                       \
  KEY(audioCenter, "audio.center.v1", QJsonValue, {}, "the mixer's channels and their settings")                   \
  KEY(avsyncLips, "avsync.lips", bool, true, "lips are watched to keep sound and picture together")               \
  /* The scene editor */                                                                                            \
  KEY(editorInspectorWidth, "editor.inspectorWidth", double, 288, "the scene editor's inspector width in points (the video editor's starts at 272)")    \
  KEY(editorPartStyleOpen, "editor.partStyleOpen", bool, false, "the part style section stays open")              \
  KEY(editorMotionOpen, "editor.motionOpen", bool, false, "the motion section stays open")                        \
  KEY(editorRecentColors, "editor.recentColors", QJsonArray, {}, "the colours picked last")                        \
  KEY(toolShape, "tool.shape", QString, "box", "the shape the shape tool adds")                                   \
  KEY(toolText, "tool.text", QString, "text", "the text the text tool adds")                                      \
  KEY(toolCamera, "tool.camera", QString, "", "the camera the camera tool added last")                            \
  KEY(recentFonts, "recentFonts", QStringList, {}, "the fonts picked last")                                        \
  KEY(dataSampleRatesBase, "data.sampleRatesBase", QString, "https://api.frankfurter.dev", "the exchange-rate sample source") \
  /* The video editor */                                                                                            \
  KEY(editorLibraryWidth, "editor.libraryWidth", double, 264, "width of the video editor's library, in points")   \
  KEY(editorSkimming, "editor.skimming", bool, true, "the video editor's timeline skims under the pointer")       \
  KEY(editorInspectorClosed, "editor.inspector.closed", QJsonArray, {}, "the video editor's closed inspector sections") \
  KEY(editorSilencePreset, "editor.silence.preset", QString, "", "how hard silences are cut: natural, fast, else balanced") \
  KEY(editorSilenceFillers, "editor.silence.fillers", bool, false, "filler words are cut with the silences")      \
  /* Shorts and the AI assistant */                                                                                 \
  KEY(shortsOpeningTitle, "shorts.openingTitle", bool, true, "a short opens with a title")                        \
  KEY(shortsColdOpen, "shorts.coldOpen", bool, true, "a short opens cold on its best moment")                     \
  KEY(shortsPunchIn, "shorts.punchIn", bool, true, "a short punches in on the speaker")                           \
  KEY(shortsGenre, "shorts.genre", QString, "", "the genre shorts are found for; empty: automatic")               \
  KEY(shortsCaptionPreset, "shorts.captionPreset", QString, "", "the caption look of shorts")                     \
  KEY(shortsEngine, "shorts.engine", QString, "", "the engine that finds shorts; empty: Claude")                  \
  KEY(shortsTaste, "shorts.taste", QJsonValue, {}, "the shorts the user liked and disliked")                       \
  FAMILY(shortsSeenModel, "shorts.seenModel.", "", QString, "", "the model an agent last answered shorts with, per agent") \
  FAMILY(shortsModel, "shorts.model.", "", QString, "", "the model chosen for shorts, per agent")                  \
  FAMILY(shortsEffort, "shorts.effort.", "", QString, "", "the effort chosen for shorts, per agent")               \
  FAMILY(aichatModel, "aichat.model.", "", QString, "", "the model chosen for the assistant's chat, per agent")    \
  FAMILY(aichatEffort, "aichat.effort.", "", QString, "", "the effort chosen for the assistant's chat, per agent") \
  FAMILY(aiPickerLabModel, "aipickerlab.model.", "", QString, "", "the model chosen in the picker lab, per agent") \
  FAMILY(aiPickerLabEffort, "aipickerlab.effort.", "", QString, "", "the effort chosen in the picker lab, per agent") \
  FAMILY(aiSeenModel, "ai.seenModel.", "", QString, "", "the model an agent last answered with, per agent")        \
  KEY(aiChatAgent, "ai.chat.agent", QString, "", "the agent of the assistant's chat")                             \
  KEY(aiChatOpen, "ai.chat.open", bool, true, "the assistant's chat is open beside the creations")               \
  KEY(aiChatWidth, "ai.chat.width", double, 360, "width of the assistant's chat, in points")                      \
  KEY(aiAssetFolders, "ai.assetFolders", QStringList, {}, "folders the user shared with the assistant; it may add their files")           \
  KEY(aiLogoApps, "ai.logo.apps", QJsonObject, {}, "desktop-file ids looked for per agent logo")                  \
  KEY(aiClaudeInstallURL, "ai.claude.installURL", QString, "https://claude.ai/install.sh", "where Claude's installer comes from (https only)") \
  KEY(aiNodeDownloadURL, "ai.nodeDownloadURL", QString, "https://nodejs.org/en/download", "where Node.js is downloaded (https only)") \
  /* Captions and speech */                                                                                         \
  KEY(captions, "captions", QJsonObject, {}, "the live captions' settings")                                        \
  KEY(transcribeWhisper, "transcribe.whisper", bool, true, "speech is recognised with Whisper once a model is ready") \
  KEY(transcribeWhisperModel, "transcribe.whisper.model", QString, "", "the Whisper model downloaded first, and of both uses unless each has its own; empty: the built-in choice") \
  KEY(transcribeWhisperLiveModel, "transcribe.whisper.liveModel", QString, "", "the user's Whisper model of captions and voice phrases; empty: measured here") \
  KEY(transcribeWhisperFileModel, "transcribe.whisper.fileModel", QString, "", "the user's Whisper model of cuts, shorts and transcripts; empty: the best one ready") \
  KEY(transcribeWhisperLiveMeasure, "transcribe.whisper.liveMeasure", QJsonObject, {}, "the live model measured on this computer: model, reason, share of a core") \
  KEY(transcribeWhisperFolder, "transcribe.whisper.folder", QString, "", "the folder of the Whisper models; empty: the support folder") \
  KEY(transcribeWhisperPrepare, "transcribe.whisper.prepare", QJsonValue, {}, "the speech lab's preparation run")  \
  /* Guests */                                                                                                      \
  KEY(guestsHideIP, "guests.hideIP", bool, false, "guests connect through the relay only")                        \
  KEY(guestsSound, "guests.sound", bool, true, "guests are heard")                                                \
  KEY(guestsShareChat, "guests.shareChat", bool, true, "guests see the chat")                                     \
  KEY(guestsNames, "guests.names", bool, true, "guests' names show on their pictures")                            \
  KEY(guestsCaptionNames, "guests.captionNames", bool, true, "captions name the guest speaking")                  \
  KEY(guestsIsolate, "guests.isolate", bool, false, "guests' backgrounds are cut away")                           \
  KEY(guestsLayout, "guests.layout", QString, "", "the guests' layout; empty: automatic")                         \
  KEY(guestsHighlightSpeaker, "guests.highlightSpeaker", bool, true, "the guest speaking is highlighted")         \
  KEY(guestsDoor, "guests.door", QString, "", "who may come in: empty asks")                                      \
  KEY(guestsRoom, "guests.room", QString, "", "the guest room's id")                                              \
  KEY(guestsStun, "guests.stun", QString, "stun:stun.cloudflare.com:3478", "the STUN server of guest calls")      \
  KEY(guestsTalkExplained, "guests.talkExplained", bool, false, "the talk button has been explained")            \
  KEY(guestsSpeakerNoteOff, "guests.speakerNoteOff", bool, false, "the note about speakers is not shown again")   \
  /* Chat */                                                                                                        \
  KEY(chatSendMuted, "chat.send.muted", QStringList, {}, "platforms a sent message does not go to")               \
  KEY(chatSendPresets, "chat.send.presets", QStringList, {}, "the user's ready-made chat messages")                \
  /* Kits, interactions and moments */                                                                              \
  KEY(kitSettings, "kit.settings", QJsonObject, {}, "the kits' own settings, per item")                            \
  FAMILY(interactionChat, "interaction.chat.", "", bool, false, "an interaction may read the chat, per item")       \
  FAMILY(interactionPlace, "interaction.place.", "", QJsonObject, {}, "where an interaction stands, per item")    \
  FAMILY(macSpeedReference, "macspeed.ref.", "", double, 0, "this computer's measured speed, per studio version") \
  KEY(moments, "moments", QJsonObject, {}, "the moments' settings")                                                \
  KEY(momentsTriggers, "moments.triggers", QJsonObject, {}, "what sets the moments off")                          \
  KEY(storeRemovedHere, "store.removedHere", QStringList, {}, "kits the user removed on this computer")            \
  KEY(storeOrphansSwept, "store.orphansSwept", bool, false, "kits left without an owner have been removed")      \
  KEY(storeBuiltinsRestored, "store.builtinsRestored", bool, false, "the built-in kits have been put back")       \
  /* Control and remote */                                                                                          \
  KEY(controlEnabled, "control.enabled", bool, false, "the control API listens")                                  \
  KEY(controlLive, "control.live", bool, false, "the control API may start and stop the stream")                 \
  KEY(controlPort, "control.port", int64_t, 0, "the control API's port; 0 or out of range: the built-in one")     \
  KEY(remoteEnabled, "remote.enabled", bool, false, "the remote app may connect")                                 \
  KEY(remotePaired, "remote.paired", bool, false, "a remote app has been paired once")                           \
  KEY(remoteKnown, "remote.known", QJsonArray, {}, "the paired remote devices")                                    \
  KEY(deckInviteHidden, "deck.invite.hidden", bool, false, "the invitation to the remote app is hidden")         \
  KEY(deckAppLink, "deck.appLink", QString, "", "the remote app's download page replacing the built-in one")     \
  KEY(streamDeckDownloadPage, "streamdeck.downloadPage", QString, "", "the Stream Deck plugin's page replacing the built-in one") \
  KEY(streamDeckPluginId, "streamdeck.pluginId", QString, "com.pellavo.studio.deck", "the Stream Deck plugin's id") \
  KEY(streamDeckPluginsFolder, "streamdeck.pluginsFolder", QString, "", "the Stream Deck plugins folder; empty: the user's") \
  /* Vision models */                                                                                               \
  KEY(modelsBase, "models.base", QString, "", "where the vision models are downloaded from")                      \
  FAMILY(modelSha256, "models.", ".sha256", QString, "", "a vision model's digest, per model")

namespace pellavo::keys {

#define PELLAVO_SETTING_KEY(name, key, T, fallback, meaning) inline constexpr Key<T> name{key, fallback, meaning};
#define PELLAVO_SETTING_FAMILY(name, prefix, suffix, T, fallback, meaning) \
  inline constexpr KeyFamily<T> name{prefix, suffix, fallback, meaning};
PELLAVO_SETTINGS(PELLAVO_SETTING_KEY, PELLAVO_SETTING_FAMILY)
#undef PELLAVO_SETTING_KEY
#undef PELLAVO_SETTING_FAMILY

}  // namespace pellavo::keys

namespace pellavo {

// The table as data, for the checks that every key is told apart and kept.
struct SettingRow {
  QString key;     // a family's prefix
  QString suffix;  // a family's; empty for a key
  bool family = false;
  SettingType type = SettingType::any;
  QJsonValue fallback;  // undefined where the type has none
  QString meaning;
};
std::vector<SettingRow> settingRows();

}  // namespace pellavo

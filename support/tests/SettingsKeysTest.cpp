// The table of the user defaults' keys against the files users already have.

#include "support/SettingsKeys.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// A defaults file as the studio wrote it before its keys stood in one table:
// every key it kept (a family's with one id), each with a value unlike the
// key's default. A row whose key drifts from these no longer finds its value.
const char* const kStoredFile = R"json({
  "app.language": "text 1",
  "AppleLanguages": ["a2", "b"],
  "launch.film": false,
  "launch.sound": false,
  "window.main": {"x": 20, "maximized": true},
  "diagnostics.mode": "text 5",
  "diagnostics.seen": "text 6",
  "update.seen": "text 7",
  "update.publicKeys": ["a8", "b"],
  "vcam.repairedAt": {"v": 9},
  "market.tab": "text 10",
  "account.service": "text 11",
  "account.website": "text 12",
  "account.user": {"k": 13},
  "account.verified": "text 14",
  "platforms.endpoints": {"k": 15},
  "platforms.clientIDs": {"k": 16},
  "live.account.twitch": {"k": 17},
  "live.endpoint.chat": "text 18",
  "live.twitch.clientID": "text 19",
  "live.x.clientID": "text 20",
  "live.x.subs.client.user": {"k": 21},
  "live.categories.twitch.tr": [22, "x"],
  "live.categories.twitch.tr.at": 123.5,
  "live.ingest.youtube": "text 24",
  "live.ingest.twitch": "text 25",
  "rtmp.caFiles": {"v": 26},
  "live.center": {"k": 27},
  "live.autoAlerts": false,
  "live.alertLook": "text 29",
  "live.widget": {"k": 30},
  "live.widget.auto": false,
  "live.inspector.width": 132.5,
  "page": {"k": 33},
  "outputResolution": "text 34",
  "outputFormat": "text 35",
  "output.fps": 60,
  "vertical.style": "text 37",
  "record.sources": false,
  "record.last": "text 39",
  "transition": "text 40",
  "transition.style": "text 41",
  "transitionDuration": 142.5,
  "stageHidden": ["a43", "b"],
  "stage.sideWidth": 144.5,
  "systemCameras": {"k": 45},
  "systemCameras.order": ["a46", "b"],
  "cameras.added": ["a47", "b"],
  "cameras.off": true,
  "cameras.offIDs": ["a49", "b"],
  "cameras.autosleep": false,
  "camera.format.usb-046d": "text 51",
  "insta.network": "text 52",
  "dji.pairingConstant": "text 53",
  "wifi.networks": ["a54", "b"],
  "wifi.last": "text 55",
  "screen.includeSelf": true,
  "secretGuard.enabled": false,
  "secretGuard.strict": false,
  "secretGuard.words": ["a59", "b"],
  "secretGuard.managers": ["a60", "b"],
  "audio.center.v1": {"v": 61},
  "avsync.lips": false,
  "editor.inspectorWidth": 163.5,
  "editor.partStyleOpen": true,
  "editor.motionOpen": true,
  "editor.recentColors": [66, "x"],
  "tool.shape": "text 67",
  "tool.text": "text 68",
  "tool.camera": "text 69",
  "recentFonts": ["a70", "b"],
  "data.sampleRatesBase": "text 71",
  "editor.libraryWidth": 172.5,
  "editor.skimming": false,
  "editor.inspector.closed": [74, "x"],
  "editor.silence.preset": "text 75",
  "editor.silence.fillers": true,
  "shorts.openingTitle": false,
  "shorts.coldOpen": false,
  "shorts.punchIn": false,
  "shorts.genre": "text 80",
  "shorts.captionPreset": "text 81",
  "shorts.engine": "text 82",
  "shorts.taste": {"v": 83},
  "shorts.seenModel.claude": "text 84",
  "shorts.model.codex": "text 85",
  "shorts.effort.claude": "text 86",
  "aichat.model.claude": "text 87",
  "aichat.effort.codex": "text 88",
  "aipickerlab.model.claude": "text 89",
  "aipickerlab.effort.codex": "text 90",
  "ai.seenModel.codex": "text 91",
  "ai.chat.agent": "text 92",
  "ai.chat.open": false,
  "ai.chat.width": 194.5,
  "ai.assetFolders": ["a95", "b"],
  "ai.logo.apps": {"k": 96},
  "ai.claude.installURL": "text 97",
  "ai.nodeDownloadURL": "text 98",
  "captions": {"k": 99},
  "transcribe.whisper": false,
  "transcribe.whisper.model": "text 101",
  "transcribe.whisper.liveModel": "text 101a",
  "transcribe.whisper.fileModel": "text 101b",
  "transcribe.whisper.liveMeasure": {"k": "101c"},
  "transcribe.whisper.folder": "text 102",
  "transcribe.whisper.prepare": {"v": 103},
  "guests.hideIP": true,
  "guests.sound": false,
  "guests.shareChat": false,
  "guests.names": false,
  "guests.captionNames": false,
  "guests.isolate": true,
  "guests.layout": "text 110",
  "guests.highlightSpeaker": false,
  "guests.door": "text 112",
  "guests.room": "text 113",
  "guests.stun": "text 114",
  "guests.talkExplained": true,
  "guests.speakerNoteOff": true,
  "chat.send.muted": ["a117", "b"],
  "chat.send.presets": ["a118", "b"],
  "kit.settings": {"k": 119},
  "interaction.chat.kit.zar": true,
  "interaction.place.kit.zar": {"k": 121},
  "macspeed.ref.0.1.0": 222.5,
  "moments": {"k": 123},
  "moments.triggers": {"k": 124},
  "store.removedHere": ["a125", "b"],
  "store.orphansSwept": true,
  "store.builtinsRestored": true,
  "control.enabled": true,
  "control.live": true,
  "control.port": 1130,
  "remote.enabled": true,
  "remote.paired": true,
  "remote.known": [133, "x"],
  "deck.invite.hidden": true,
  "deck.appLink": "text 135",
  "streamdeck.downloadPage": "text 136",
  "streamdeck.pluginId": "text 137",
  "streamdeck.pluginsFolder": "text 138",
  "models.base": "text 139",
  "models.RVM.sha256": "text 140"
})json";

// The row that owns a stored key: its own, else the family whose suffix is
// the longest one the key ends with.
const SettingRow* rowFor(const std::vector<SettingRow>& rows, const QString& key) {
  const SettingRow* found = nullptr;
  for (const SettingRow& row : rows) {
    if (!row.family) {
      if (row.key == key) return &row;
      continue;
    }
    if (key.size() > row.key.size() + row.suffix.size() && key.startsWith(row.key) && key.endsWith(row.suffix) &&
        (!found || row.suffix.size() > found->suffix.size()))
      found = &row;
  }
  return found;
}

// What the studio's typed read of the row gives for the key.
QJsonValue typedRead(const Defaults& d, SettingType type, const QString& key) {
  switch (type) {
    case SettingType::text: return d.string(key) ? QJsonValue(*d.string(key)) : QJsonValue();
    case SettingType::flag: return d.boolean(key) ? QJsonValue(*d.boolean(key)) : QJsonValue();
    case SettingType::number: return d.number(key) ? QJsonValue(*d.number(key)) : QJsonValue();
    case SettingType::whole: return d.integer(key) ? QJsonValue(qint64(*d.integer(key))) : QJsonValue();
    case SettingType::texts: return d.stringList(key) ? QJsonValue(QJsonArray::fromStringList(*d.stringList(key))) : QJsonValue();
    case SettingType::record: return d.object(key) ? QJsonValue(*d.object(key)) : QJsonValue();
    case SettingType::list: return d.array(key) ? QJsonValue(*d.array(key)) : QJsonValue();
    case SettingType::any: return d.value(key);
  }
  return {};
}

TEST(SettingsKeys, RowsAreDistinctAndTheirDefaultsHaveTheirType) {
  const std::vector<SettingRow> rows = settingRows();
  QSet<QString> keys, families;
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.key.toStdString() + row.suffix.toStdString());
    EXPECT_FALSE(row.meaning.isEmpty());
    if (row.family) {
      EXPECT_FALSE(families.contains(row.key + u'|' + row.suffix));
      families.insert(row.key + u'|' + row.suffix);
    } else {
      EXPECT_FALSE(keys.contains(row.key));
      keys.insert(row.key);
    }
    switch (row.type) {
      case SettingType::text: EXPECT_TRUE(row.fallback.isString()); break;
      case SettingType::flag: EXPECT_TRUE(row.fallback.isBool()); break;
      case SettingType::number: EXPECT_TRUE(row.fallback.isDouble()); break;
      case SettingType::whole:
        EXPECT_TRUE(row.fallback.isDouble() && row.fallback.toDouble() == double(row.fallback.toInteger()));
        break;
      default: EXPECT_TRUE(row.fallback.isUndefined());
    }
  }
  // A key that a family also makes would be two rows for one stored value.
  for (const SettingRow& row : rows)
    if (!row.family) EXPECT_EQ(rowFor(rows, row.key), &row) << row.key.toStdString();
}

TEST(SettingsKeys, AFileWrittenWithTheEarlierKeysIsReadWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("defaults.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kStoredFile);
  file.close();
  const QJsonObject stored = QJsonDocument::fromJson(kStoredFile).object();
  ASSERT_FALSE(stored.isEmpty());

  Defaults defaults(path, {});
  const std::vector<SettingRow> rows = settingRows();
  QSet<const SettingRow*> seen;
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const SettingRow* row = rowFor(rows, it.key());
    ASSERT_NE(row, nullptr);
    seen.insert(row);
    EXPECT_EQ(typedRead(defaults, row->type, it.key()), it.value());
    EXPECT_NE(it.value(), row->fallback);
  }
  EXPECT_EQ(seen.size(), qsizetype(rows.size())) << "a row without a value in the earlier file";

  // The typed keys reach the same values.
  EXPECT_EQ(readSetting(defaults, keys::outputFps), 60);
  EXPECT_EQ(readSetting(defaults, keys::editorSkimming), false);
  EXPECT_EQ(readSetting(defaults, keys::liveAccount.at(u"twitch")), stored.value(QStringLiteral("live.account.twitch")).toObject());
  EXPECT_EQ(findSetting(defaults, keys::liveCategoriesAt.at(u"twitch.tr")),
            stored.value(QStringLiteral("live.categories.twitch.tr.at")).toDouble());
}

TEST(SettingsKeys, AbsentOrMistypedValuesReadAsTheDefault) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  EXPECT_EQ(readSetting(defaults, keys::editorInspectorWidth), 288);
  EXPECT_EQ(readSetting(defaults, keys::toolShape), QStringLiteral("box"));
  EXPECT_FALSE(findSetting(defaults, keys::toolShape));
  ASSERT_TRUE(defaults.set(QStringLiteral("editor.inspectorWidth"), QStringLiteral("wide")).ok());
  EXPECT_EQ(readSetting(defaults, keys::editorInspectorWidth), 288);
  ASSERT_TRUE(writeSetting(defaults, keys::editorInspectorWidth, 400).ok());
  EXPECT_EQ(defaults.value(QStringLiteral("editor.inspectorWidth")), QJsonValue(400));
  ASSERT_TRUE(writeSetting(defaults, keys::chatSendPresets, QStringList{QStringLiteral("selam")}).ok());
  EXPECT_EQ(defaults.value(QStringLiteral("chat.send.presets")), QJsonValue(QJsonArray{QStringLiteral("selam")}));
  removeSetting(defaults, keys::chatSendPresets);
  EXPECT_FALSE(defaults.contains(QStringLiteral("chat.send.presets")));
  // A value of any shape reads as Defaults::value does: undefined when unset, not null.
  EXPECT_TRUE(readSetting(defaults, keys::shortsTaste).isUndefined());
}

}  // namespace

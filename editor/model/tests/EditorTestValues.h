#pragma once
// Edits for the coding tests: one with every record and every optional member
// set (the fixture edit-full.json), one with every list empty (edit-bare.json).

#include "editor/model/EditorEdit.h"

#include <QJsonObject>
#include <QUuid>

namespace pellavo::testvalues {

inline QUuid id(int n) { return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'))); }

inline EditorEdit fullEdit() {
  using E = EditorEdit;
  E edit;
  edit.version = 3;
  const E::AudioMix mix{-3.5, 0.25, 0.5, true};
  const NRect frame{0.1, 0.2, 0.5, 0.4};
  const std::vector<E::MotionKey> keys{{0, {0, 0, 1, 1}, 1}, {1.5, frame, 0.5}};

  E::MediaItem media{id(1), "/media/a.mp4", "a", 12.5, 1920, 1080, 29.97, true, true,
                     std::vector<double>{0, 1, -1, 0, 1080, 0}, true};
  edit.media = {media};

  StudioScene scene;
  scene.id = id(2);
  scene.name = "Sahne";
  E::Transition transition{QStringLiteral("kit:paket/kayma"), 0.75, std::vector<float>{0.5f, 0.25f},
                           std::vector<float>{1.0f, 0.125f},
                           QJsonObject{{"text", "Merhaba"}, {"font", "Inter"}, {"size", 48}, {"upper", false},
                                       {"sceneWhenEmpty", true}}};
  E::Clip clip{id(3), -1, id(1), 1.25, 9.5, transition, {{kClipLane, mix}, {"mic.m4a", E::AudioMix{}}},
               2.0, frame, NRect{0, 0, 0.5, 1}, 0.75, keys, scene};
  edit.clips = {clip};

  edit.moments = {E::MomentItem{"e" + id(4).toString(QUuid::WithoutBraces).toUpper(), "konfeti", 2.5, id(1), 3.0, 7,
                                1, id(3)}};
  edit.looks = {E::LookItem{id(5), E::LookItem::Kind::lens, "kit:paket/lens", 0.6, 1.5, 4.5, id(1), 2, id(3), id(6)}};
  edit.lanes = {{kClipLane, E::LaneMix{true, -6}}, {"mic.m4a", E::LaneMix{false, 2.5}}};
  edit.music = {E::MusicItem{id(7), "media/muzik.mp3", "muzik", 1, 0.5, 30, mix}};
  edit.overlays = {E::Overlay{id(6), id(1), 0, 5, id(1), 3.5, frame, Layer::Fit::fit, 0.9, 12, 0.2, 0.3, mix, 1,
                              id(3), 0.5, NRect{0.1, 0.1, 0.8, 0.8}, keys}};
  TextStyle style;
  style.size = 110;
  style.weight = TextStyle::Weight::bold;
  style.font = QStringLiteral("Inter");
  edit.titles = {E::TitleItem{id(8), "Başlık", "lowerThird", style, 0.5, 0.8, 0.86, RGBA{0.06, 0.06, 0.07, 0.85},
                              id(1), 4, 5, "fade", 0.5, 0, id(3), QStringLiteral("sicak"), 0.4,
                              QStringLiteral("kit:paket/sayfa"),
                              std::vector<E::PageAct>{{0.5, "like"}, {1.5, "subscribe"}},
                              E::Card{"tip", "youtube", "Ayşe", "Harika!", "50 TL"}}};
  Background background;
  background.kind = Background::Kind::gradient;
  background.angle = 45;
  edit.background = background;
  edit.captions = std::vector<SilenceCut::Span>{{0.5, 0.9, QStringLiteral("Merhaba"), true, std::nullopt},
                                                {1.0, 1.4, QStringLiteral("dünya"), false, true},
                                                {1.5, 1.6, std::nullopt, std::nullopt, std::nullopt}};
  edit.captionMedia = id(1);
  edit.captionStyle = E::CaptionStyle{true, 0.7, 1.2, E::CaptionStyle::Accent::cyan, false, {"iPhone"}, {"harika"},
                                      E::CaptionStyle::Preset::box};
  return edit;
}

inline EditorEdit bareEdit() {
  EditorEdit edit;
  edit.version = 3;
  return edit;
}

}  // namespace pellavo::testvalues

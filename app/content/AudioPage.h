#pragma once
// The audio section's page: the section header over the mixer, the header
// carrying the mixer's prompt and pill and following its count of open sources.

class QWidget;

namespace pellavo {

class AppSource;
class AudioCenter;
class AVSyncCenter;
class SectionPages;
class SwitcherTimers;

QWidget* makeAudioPage(AudioCenter& ac, AVSyncCenter& sync, SwitcherTimers& timers, AppSource& apps, QWidget* parent);
// Registers the page of the audio section over the studio's engine and its sync measurement.
void registerAudioPage(SectionPages& pages, AudioCenter& audio, AVSyncCenter& sync);

}  // namespace pellavo

// What the host makes of sound natively: the stand-in DirectSound's plays and
// stops reach the trace with the sound's name and the tick, and every host
// tick moves the mix on by 1/18 s. Native only, like the stand-in.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hosted_gauge.h"
#include "mix_recording.h"
#include "module_path.h"
#include "panel.h"
#include "sound_layer.h"
#include "sound_resources.h"
#include "temp_folder.h"

namespace {

TEST(HostSound, PlaysAndStopsAreTracedAtTheirTickAndEveryTickIsMixed) {
  HostedGauge host;  // a fresh mix
  MixRecording recording;
  host.onTick = [&](uint32_t) { recording.Collect(); };
  ASSERT_TRUE(host.Load(ModulePath("Vantor.avmaster")));  // any gauge keeps the clock
  host.Start();
  Resources resources;
  resources.Add("RAMP", RampWave(22050));
  SoundEntry ramp{"RAMP", nullptr};
  SoundEntry *table[] = {&ramp, nullptr};
  SoundLayerOpen(table, resources.module());

  host.Step(2);
  ASSERT_EQ(SoundEntryPlay(&ramp, DSBPLAY_LOOPING), 1);
  host.Step(3);
  ASSERT_EQ(SoundEntryStop(&ramp), 1);
  host.Step(1);

  std::vector<TraceEvent> sounds;
  for (const TraceEvent &e : host.panel().trace())
    if (e.kind == "sound") sounds.push_back(e);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].tick, 2u);
  EXPECT_EQ(sounds[0].name, "RAMP");
  EXPECT_EQ(sounds[0].detail, "play");
  EXPECT_EQ(sounds[0].value, 1) << "looping";
  EXPECT_EQ(sounds[1].tick, 5u);
  EXPECT_EQ(sounds[1].detail, "stop");
  EXPECT_EQ(sounds[1].id, sounds[0].id) << "the same buffer";

  // The recording takes the samples tick by tick and streams them out.
  const uint32_t count = 6 * 1225;
  TempFolder folder;
  std::string path = folder.Path("mix.wav");
  std::string error;
  ASSERT_TRUE(recording.WriteWav(path, &error)) << error;
  Bytes file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 44u + 2 * count);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(file[22] | file[23] << 8, 1) << "mono";
  EXPECT_EQ(file[24] | file[25] << 8 | file[26] << 16, 22050);
  EXPECT_EQ(file[34], 16) << "bits";
  for (uint32_t i = 0; i < count; ++i) {
    bool sounding = i >= 2 * 1225 && i < 5 * 1225;
    int16_t expected = sounding ? int16_t(1000 + 7 * (i - 2 * 1225)) : 0;
    ASSERT_EQ(int16_t(file[44 + 2 * i] | file[45 + 2 * i] << 8), expected) << "sample " << i;
  }
  EXPECT_EQ(StandInSoundTake(nullptr, 0), 0u);
  int16_t more[8];
  EXPECT_EQ(StandInSoundTake(more, 8), 0u) << "every sample is handed out once";

  SoundLayerClose(table);
  EXPECT_EQ(StandInSoundLiveObjects(), 0);
  EXPECT_TRUE(host.violations().empty());
}

/* The mixer holds what nobody took, up to ten minutes, and counts the rest;
 * a recording keeps its first ten minutes however long the run. */
TEST(HostSound, TheMixAndItsRecordingKeepToTheirBounds) {
  HostedGauge host;  // a fresh mix
  const uint64_t tenMinutes = 22050ull * 600;
  struct Case {
    const char *what;
    uint32_t seconds;   // of clock, at one tick a second
    bool collectEvery;  // taken after every second, or once at the end
    uint64_t kept, dropped;
  } cases[] = {
      {"a short run is kept whole", 3, true, 3 * 22050, 0},
      {"taken as it goes: the recording keeps ten minutes", 601, true, tenMinutes, 22050},
      {"taken at the end: the mixer held ten minutes and dropped the rest", 601, false, tenMinutes, 22050},
  };
  for (const Case &c : cases) {
    StandInSoundReset();
    MixRecording recording;
    for (uint32_t s = 0; s < c.seconds; ++s) {
      StandInSoundAdvance(1, 1);
      if (c.collectEvery) recording.Collect();
    }
    recording.Collect();
    EXPECT_EQ(recording.kept(), c.kept) << c.what;
    EXPECT_EQ(recording.dropped(), c.dropped) << c.what;
  }
  // Taken in pieces, nothing is handed out twice or skipped.
  StandInSoundReset();
  StandInSoundAdvance(1, 18);
  int16_t piece[1000];
  EXPECT_EQ(StandInSoundTake(piece, 1000), 1000u);
  EXPECT_EQ(StandInSoundTake(piece, 1000), 225u);
  EXPECT_EQ(StandInSoundTake(piece, 1000), 0u);
}

}  // namespace
#endif

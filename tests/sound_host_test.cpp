// What the host makes of sound natively: the stand-in DirectSound's plays and
// stops reach the trace with the sound's name and the tick, and every host
// tick moves the mix on by 1/18 s. Native only, like the stand-in.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "module_path.h"
#include "panel_host.h"
#include "sound_layer.h"
#include "sound_resources.h"

namespace {

TEST(HostSound, PlaysAndStopsAreTracedAtTheirTickAndEveryTickIsMixed) {
  PanelHost host;  // a fresh mix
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
  for (const TraceEvent &e : host.trace())
    if (e.kind == "sound") sounds.push_back(e);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].tick, 2u);
  EXPECT_EQ(sounds[0].name, "RAMP");
  EXPECT_EQ(sounds[0].detail, "play");
  EXPECT_EQ(sounds[0].value, 1) << "looping";
  EXPECT_EQ(sounds[1].tick, 5u);
  EXPECT_EQ(sounds[1].detail, "stop");
  EXPECT_EQ(sounds[1].id, sounds[0].id) << "the same buffer";

  uint32_t count = 0;
  const int16_t *mix = StandInSoundMix(&count);
  ASSERT_EQ(count, 6u * 1225);
  for (uint32_t i = 0; i < count; ++i) {
    bool sounding = i >= 2 * 1225 && i < 5 * 1225;
    int16_t expected = sounding ? int16_t(1000 + 7 * (i - 2 * 1225)) : 0;
    ASSERT_EQ(mix[i], expected) << "sample " << i;
  }

  std::string path = ::testing::TempDir() + "sound_host_mix.wav";
  ASSERT_EQ(StandInSoundWriteWav(path.c_str()), 1);
  Bytes file = ReadFileBytes(path);
  std::remove(path.c_str());
  ASSERT_EQ(file.size(), 44u + 2 * count);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(file[22] | file[23] << 8, 1) << "mono";
  EXPECT_EQ(file[24] | file[25] << 8 | file[26] << 16, 22050);
  EXPECT_EQ(file[34], 16) << "bits";
  EXPECT_EQ(int16_t(file[44 + 2 * 2450] | file[45 + 2 * 2450] << 8), 1000);

  SoundLayerClose(table);
  EXPECT_EQ(StandInSoundLiveObjects(), 0);
  EXPECT_TRUE(host.violations().empty());
}

}  // namespace
#endif

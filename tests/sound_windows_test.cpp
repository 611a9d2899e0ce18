// The sound layer against the real DirectSound, in the Windows builds: the
// engine-3 sounds load from a module's own resources into buffers that play,
// report their state and stop. Natively the stand-in is tested instead.
#ifdef _WIN32
#include <gtest/gtest.h>

#include "main_window.h"
#include "module_path.h"
#include "sound_layer.h"

namespace {

bool SoundDeviceWorks() {
  IDirectSound *device = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &device, nullptr)) || !device) return false;
  device->Release();
  return true;
}

TEST(WindowsSound, TheStartersSoundsLoadPlayAndStopThroughDirectSound) {
  if (!SoundDeviceWorks()) GTEST_SKIP() << "DirectSound has no device here";
  ASSERT_TRUE(EnsureMainWindow());
  HMODULE module = LoadLibraryA(ModulePath("mox_jetstarter").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();

  SoundEntry click{"CLICK", nullptr}, spool{"SPOOL", nullptr}, roar{"ROAR", nullptr}, down{"DOWN", nullptr},
      missing{"NO_SUCH_SOUND", nullptr};
  SoundEntry *table[] = {&click, &spool, &roar, &down, &missing, nullptr};
  SoundLayerOpen(table, module);
  for (SoundEntry *e : {&click, &spool, &roar, &down}) {
    ASSERT_NE(e->object, nullptr) << e->name;
    EXPECT_NE(e->object->buffers[0], nullptr) << e->name;
    EXPECT_GT(e->object->waveSize, 0u) << e->name;
  }
  EXPECT_EQ(missing.object, nullptr);

  ASSERT_EQ(SoundEntryPlay(&roar, DSBPLAY_LOOPING), 1);
  DWORD status = 0;
  ASSERT_EQ(roar.object->buffers[0]->GetStatus(&status), DS_OK);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
  EXPECT_TRUE(status & DSBSTATUS_LOOPING);
  EXPECT_EQ(SoundEntryPlay(&missing, 0), 0);
  ASSERT_EQ(SoundEntryStop(&roar), 1);
  ASSERT_EQ(roar.object->buffers[0]->GetStatus(&status), DS_OK);
  EXPECT_FALSE(status & DSBSTATUS_PLAYING);

  SoundLayerClose(table);
  for (SoundEntry *e : table)
    if (e) EXPECT_EQ(e->object, nullptr) << e->name;
  FreeLibrary(module);
}

// DirectSound itself takes rates up to 200000 in its later versions, so only
// the layer's own clamp keeps a module to the 100000 that DirectSound 3 takes.
TEST(WindowsSound, FrequencyIsClampedToWhatDirectSound3Takes) {
  if (!SoundDeviceWorks()) GTEST_SKIP() << "DirectSound has no device here";
  ASSERT_TRUE(EnsureMainWindow());
  HMODULE module = LoadLibraryA(ModulePath("mox_jetstarter").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  SoundEntry click{"CLICK", nullptr};
  SoundEntry *table[] = {&click, nullptr};
  SoundLayerOpen(table, module);
  ASSERT_NE(click.object, nullptr);
  IDirectSoundBuffer *buffer = click.object->buffers[0];
  ASSERT_NE(buffer, nullptr);

  struct Row {
    const char *what;
    uint32_t asked, expected;
  } rows[] = {
      {"above the highest rate DirectSound 3 takes", 150000, 100000},
      {"at DirectSound 9's highest rate", 200000, 100000},
      {"the highest rate itself", 100000, 100000},
      {"below the lowest rate", 50, 100},
      {"a usual rate", 44100, 44100},
  };
  for (const Row &row : rows) {
    SoundObjectSetFrequency(click.object, row.asked);
    DWORD frequency = 0;
    ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK) << row.what;
    EXPECT_EQ(frequency, row.expected) << row.what;
  }

  SoundLayerClose(table);
  FreeLibrary(module);
}

}  // namespace
#endif

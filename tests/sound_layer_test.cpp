// The sound layer against the stand-in DirectSound: what loads, what plays
// and what stays silent when a call fails, and that closing leaves no
// DirectSound object alive. Native only: the fault injection, the trace and
// the mixer belong to the stand-in.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sound_layer.h"
#include "sound_resources.h"
#include "stand_in.h"
#include "wave_builder.h"

namespace {

struct Heard {
  std::string what, name;
  uint32_t buffer;
  int looping;
};
// Shared by every test, so SetUp empties it before each one and a test's counts start at zero.
std::vector<Heard> heard;
void Listen(const char *what, uint32_t buffer, const char *name, int looping) {
  heard.push_back(Heard{what, name, buffer, looping});
}

const uint32_t kTicksPerSecond = 18;
// 22050 divides by 18 exactly, so a number of ticks is always a whole number of samples: three
// ticks are 3675 samples.
const size_t kSamplesPerTick = 1225;  // 22050 / 18
// Two seconds of 16-bit mono, 88200 bytes, so the sound is still playing after the few ticks a
// test runs.
const size_t kLongSamples = 22050 * 2;

std::string ShippedPath(const char *file) { return std::string(GAUGE_SOURCE_DIR) + "/engine3/res/" + file; }

class SoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    StandInSoundReset();
    // Mixed is a static that outlives each test, so samples from an earlier test would shift every
    // position read through Mix.
    Mixed().clear();
    heard.clear();
    StandInSoundSetTrace(Listen);
    resources.Add("CLICK", ReadFileBytes(ShippedPath("click.wav")));
    resources.Add("ROAR", ReadFileBytes(ShippedPath("roar.wav")));
    // 2205 samples, or 4410 bytes, which FindWave reports for TONE.
    resources.Add("TONE", RampWave(2205));
    resources.Add("LONG", RampWave(kLongSamples));
    // The next four resources are found by name but are no playable wave; each gives an object
    // with no buffer.
    resources.Add("NOTWAVE", Bytes(64, 'x'));
    resources.Add("FMT13", WaveImage({{"fmt ", PcmFormat(1, 22050, 16, 13)}, {"data", Ramp16(100)}}));
    resources.Add("NODATA", WaveImage({{"fmt ", PcmFormat(1, 22050, 16)}}));
    resources.Add("STEREO", WaveImage({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", Ramp16(100)}}));
    // Taken after all the adds; a test that adds a resource later must fetch the module again
    // before opening.
    module = resources.module();
  }
  // Runs even if the test never opened anything: table then holds only the terminating null, so
  // close has nothing to walk.
  void TearDown() override {
    SoundLayerClose(table.data());
    for (SoundEntry *entry : table) {
      if (entry) {
        EXPECT_EQ(entry->object, nullptr) << entry->name;
      }
    }
    EXPECT_EQ(StandInSoundLiveObjects(), 0) << "a DirectSound object outlived close";
    // The trace is removed before the reset so the reset reports nothing to a test that has ended.
    StandInSoundSetTrace(nullptr);
    StandInSoundReset();
  }

  // Appends the null the layer stops at. It replaces the table without closing the old one, so a
  // test that opens twice closes in between.
  void Open(std::vector<SoundEntry *> entries) {
    table = std::move(entries);
    table.push_back(nullptr);
    SoundLayerOpen(table.data(), module);
  }
  // One tick by default: 1/18 s, or 1225 samples.
  static void Tick(uint32_t ticks = 1) { StandInSoundAdvance(ticks, kTicksPerSecond); }
  static DWORD Status(IDirectSoundBuffer *buffer) {
    DWORD status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return status;
  }
  // Only the play cursor is read; the write cursor is not asked for.
  static DWORD Position(IDirectSoundBuffer *buffer) {
    DWORD play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    return play;
  }
  /* Samples `from` to `from + count` of the test's mix, counted from its
   * start: the mixer hands each out once, so they are gathered here. */
  static std::vector<int16_t> &Mixed() {
    static std::vector<int16_t> mixed;
    return mixed;
  }
  // First drains everything the mixer holds into Mixed, since each sample is handed out only once,
  // so `from` counts from the test's start. When fewer than from + count samples exist it returns
  // an empty vector, so a comparison fails instead of reading past the end: after four ticks
  // Mix(3675, 1225) needs 4900 samples.
  static std::vector<int16_t> Mix(size_t from, size_t count) {
    std::vector<int16_t> &mixed = Mixed();
    int16_t chunk[4096];
    uint32_t n;
    while ((n = StandInSoundTake(chunk, 4096)) > 0) mixed.insert(mixed.end(), chunk, chunk + n);
    if (from + count > mixed.size()) return {};
    return std::vector<int16_t>(mixed.begin() + from, mixed.begin() + from + count);
  }
  // The samples of a ramp wave as the mix should carry them: 1000, 1007, 1014 and so on.
  static std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(int16_t(1000 + 7 * i));
    return out;
  }
  /* A device of the test's own, for objects made outside an entry. */
  static IDirectSound *MakeDevice() {
    IDirectSound *device = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    EXPECT_EQ(device->SetCooperativeLevel(GetActiveWindow(), DSSCL_NORMAL), DS_OK);
    return device;
  }

  Resources resources;
  HMODULE module = nullptr;
  // Starts as a lone terminator so TearDown's close is valid when no test opened a table.
  std::vector<SoundEntry *> table{nullptr};
  // MISSING has no resource in the module.
  SoundEntry click{"CLICK", nullptr}, roar{"ROAR", nullptr}, tone{"TONE", nullptr}, longSound{"LONG", nullptr},
      missing{"MISSING", nullptr};
  SoundEntry notWave{"NOTWAVE", nullptr}, fmt13{"FMT13", nullptr}, noData{"NODATA", nullptr}, stereo{"STEREO", nullptr};
  // A resource only one test adds; a member, since TearDown closes the table
  // after the test's own locals are gone.
  SoundEntry emptyFirst{"EMPTYFIRST", nullptr};
};

/* ---- Opening and closing ------------------------------------------------- */

TEST_F(SoundLayer, OpenLoadsEachEntryIntoOneStaticBufferAndKeepsNo3DInterface) {
  // MISSING sits between found sounds to show that a lookup failure does not end the walk.
  Open({&click, &missing, &roar, &tone});
  ASSERT_NE(click.object, nullptr);
  ASSERT_NE(roar.object, nullptr);
  ASSERT_NE(tone.object, nullptr);
  EXPECT_EQ(missing.object, nullptr) << "a missing resource leaves its entry none";
  // Three buffers, since MISSING adds none.
  EXPECT_EQ(StandInSoundLiveObjects(), 1 + 3) << "the device and one buffer per sound";

  SoundObject *o = click.object;
  EXPECT_EQ(o->bufferCount, 1);
  EXPECT_EQ(o->current, 0);
  // 438 one-byte samples at 22050 Hz, about 20 ms.
  EXPECT_EQ(o->waveSize, 438u);
  // The data chunk is the last 438 bytes of the click resource, and the object points into them.
  EXPECT_EQ(static_cast<const uint8_t *>(o->waveData) + 438, resources.image(0).data() + resources.image(0).size())
      << "the samples are used in place in the resource";
  DSBCAPS caps{};
  ASSERT_EQ(o->buffers[0]->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwFlags, 0x100F2u);
  EXPECT_EQ(caps.dwBufferBytes, 438u);

  // An entry with no object answers 0 to both play and stop.
  EXPECT_EQ(SoundEntryPlay(&missing, 0), 0);
  EXPECT_EQ(SoundEntryStop(&missing), 0);
  EXPECT_EQ(SoundEntryPlay(&tone, 0), 1) << "the entries after a missing one still load";
}

// Each row fails the nth call of one kind, or the nth LocalAlloc when localAllocNth is not 0, and
// says what each sound ends up as. kNone means no object, kSilent an object without a buffer and
// kBuffer a playable one.
TEST_F(SoundLayer, EveryFailureWhileOpeningEndsInSilenceForWhatFailedOnly) {
  enum Loaded { kNone, kSilent, kBuffer };
  struct Row {
    const char *what;
    int call, nth;
    std::vector<Loaded> expected;  // CLICK, ROAR, TONE
    int live;
    int localAllocNth = 0;
  } rows[] = {
      {"DirectSoundCreate fails", kSoundCallCreate, 1, {kNone, kNone, kNone}, 0},
      {"SetCooperativeLevel fails: the device is released", kSoundCallCooperativeLevel, 1, {kNone, kNone, kNone}, 0},
      {"CreateSoundBuffer fails for the second sound", kSoundCallCreateBuffer, 2, {kBuffer, kSilent, kBuffer}, 3},
      {"Lock fails while the first sound is filled", kSoundCallLock, 1, {kSilent, kBuffer, kBuffer}, 3},
      {"the 3D buffer is refused for the third sound", kSoundCallQuery3D, 3, {kBuffer, kBuffer, kSilent}, 3},
      {"LocalAlloc fails for the second sound", -1, 0, {kBuffer, kNone, kBuffer}, 3, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    StandInSoundReset();
    StandInSoundFail(row.call, row.nth);
    GaugePlatformFailLocalAlloc(row.localAllocNth);
    Open({&click, &roar, &tone});
    // Turned off straight after opening so the play and stop calls below are unaffected.
    GaugePlatformFailLocalAlloc(0);
    SoundEntry *entries[] = {&click, &roar, &tone};
    for (int i = 0; i < 3; ++i) {
      SoundObject *o = entries[i]->object;
      Loaded got = !o ? kNone : o->buffers[0] ? kBuffer : kSilent;
      EXPECT_EQ(got, row.expected[i]) << entries[i]->name;
      int played = SoundEntryPlay(entries[i], 0);
      // Only a sound with a buffer plays, but stop answers 1 for any object, even a silent one.
      EXPECT_EQ(played, got == kBuffer ? 1 : 0) << entries[i]->name;
      EXPECT_EQ(SoundEntryStop(entries[i]), got == kNone ? 0 : 1) << entries[i]->name;
    }
    // The device plus the buffers that survived. When Lock fails for CLICK, its buffer is released
    // and only the device, ROAR and TONE remain: three.
    EXPECT_EQ(StandInSoundLiveObjects(), row.live) << "failed buffers are released";
    // Closed inside the loop so the next row starts with no live object and empty entries.
    SoundLayerClose(table.data());
    EXPECT_EQ(StandInSoundLiveObjects(), 0);
  }
}

// CLICK is opened after the four bad resources to show they do not stop the layer from loading the
// rest.
TEST_F(SoundLayer, ResourcesThatAreNoPlayableWaveGiveASilentObject) {
  Open({&notWave, &fmt13, &noData, &stereo, &click});
  for (SoundEntry *entry : {&notWave, &fmt13, &noData, &stereo}) {
    SCOPED_TRACE(entry->name);
    ASSERT_NE(entry->object, nullptr) << "the resource was found";
    EXPECT_EQ(entry->object->buffers[0], nullptr);
    EXPECT_EQ(SoundEntryPlay(entry, 0), 0);
    EXPECT_EQ(SoundEntryStop(entry), 1);
  }
  EXPECT_EQ(SoundEntryPlay(&click, 0), 1);
}

TEST_F(SoundLayer, CloseAfterAFailedDeviceTouchesNoEntry) {
  // A pointer that is no real object. If close wrote to the entry or freed its object after the
  // device failed, the check below would see the difference.
  SoundObject *const sentinel = reinterpret_cast<SoundObject *>(&click);
  click.object = sentinel;
  StandInSoundFail(kSoundCallCreate, 1);
  Open({&click});
  SoundLayerClose(table.data());
  EXPECT_EQ(click.object, sentinel);
  // Cleared so TearDown's check that every entry is empty holds.
  click.object = nullptr;
}

// Buffers are lost while one loops and one plays, then played again while lost; close must still
// release every object, and the layer must open anew afterwards.
TEST_F(SoundLayer, ARunOutOfDirectSoundReferencesNothingAfterClose) {
  Open({&click, &roar, &tone, &longSound});
  SoundEntryPlay(&roar, DSBPLAY_LOOPING);
  SoundEntryPlay(&longSound, 0);
  Tick(5);
  StandInSoundLoseBuffers();
  SoundEntryPlay(&longSound, 0);
  SoundLayerClose(table.data());
  EXPECT_EQ(StandInSoundLiveObjects(), 0);
  Open({&click});  // the layer opens again after a close
  EXPECT_EQ(SoundEntryPlay(&click, 0), 1);
}

/* ---- Playing, looping, stopping ------------------------------------------ */

TEST_F(SoundLayer, ASoundStillSoundingIsNotRestarted) {
  Open({&click});
  EXPECT_EQ(SoundEntryPlay(&click, 0), 1);
  // A refused play adds no trace event, so only one play is heard.
  EXPECT_EQ(SoundEntryPlay(&click, 0), 0) << "the 20 ms click is still sounding";
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].what, "play");
  EXPECT_EQ(heard[0].name, "CLICK");
  // One tick is 1225 samples, well past the click's 438.
  Tick();  // 55 ms: the click has ended by itself
  EXPECT_EQ(Status(click.object->buffers[0]) & DSBSTATUS_PLAYING, 0u);
  EXPECT_EQ(SoundEntryPlay(&click, 0), 1);
}

TEST_F(SoundLayer, ALoopSoundsUntilStoppedAndIsNotStartedTwice) {
  Open({&roar});
  IDirectSoundBuffer *buffer = roar.object->buffers[0];
  EXPECT_EQ(SoundEntryPlay(&roar, DSBPLAY_LOOPING), 1);
  // 100 ticks are 100/18 s, about 5.6 s.
  Tick(100);  // 5.6 s, three and a half times the 1.6 s recording
  EXPECT_EQ(Status(buffer), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  EXPECT_EQ(SoundEntryPlay(&roar, DSBPLAY_LOOPING), 0);
  // While the loop sounds, neither a looping nor a one-shot play restarts it.
  EXPECT_EQ(SoundEntryPlay(&roar, 0), 0) << "nor turned into a one-shot";
  EXPECT_EQ(SoundEntryStop(&roar), 1);
  EXPECT_EQ(Status(buffer), 0u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].looping, 1);
  EXPECT_EQ(heard[1].what, "stop");
  EXPECT_EQ(heard[1].name, "ROAR");
}

TEST_F(SoundLayer, StopRewindsSoTheNextPlayStartsFromTheFirstSample) {
  Open({&longSound});
  IDirectSoundBuffer *buffer = longSound.object->buffers[0];
  ASSERT_EQ(SoundEntryPlay(&longSound, 0), 1);
  // The mix holds the ramp's first 3675 samples, and the cursor has moved.
  Tick(3);
  EXPECT_EQ(Mix(0, 3 * kSamplesPerTick), Ramp(3 * kSamplesPerTick));
  EXPECT_GT(Position(buffer), 0u);
  EXPECT_EQ(SoundEntryStop(&longSound), 1);
  EXPECT_EQ(Position(buffer), 0u);
  ASSERT_EQ(SoundEntryPlay(&longSound, 0), 1);
  Tick();
  // After the stop and a new play the next tick starts the ramp again from its first sample.
  EXPECT_EQ(Mix(3 * kSamplesPerTick, kSamplesPerTick), Ramp(kSamplesPerTick));

  // A stop of a sound that is not sounding rewinds it too.
  SoundEntryStop(&longSound);
  // The cursor is moved by hand on a stopped buffer to show that stop rewinds it regardless.
  buffer->SetCurrentPosition(1000);
  EXPECT_EQ(SoundEntryStop(&longSound), 1);
  EXPECT_EQ(Position(buffer), 0u);
}

// The click is 8-bit unsigned; each byte b reaches the 16-bit mix as (b - 128) * 256, so a byte of
// 200 becomes 18432, and the rest of the tick is silence.
TEST_F(SoundLayer, TheShippedClickWithItsOddFormatChunkPlaysItsSamples) {
  Open({&click});
  ASSERT_EQ(SoundEntryPlay(&click, 0), 1);
  Tick();
  const Bytes &wave = resources.image(0);
  const uint8_t *samples = wave.data() + wave.size() - 438;
  std::vector<int16_t> expected;
  for (int i = 0; i < 438; ++i) expected.push_back(int16_t((samples[i] - 128) * 256));
  expected.resize(kSamplesPerTick, 0);  // then silence
  EXPECT_EQ(Mix(0, kSamplesPerTick), expected);
}

// Each injected failure hits one call only, so it decides that play and no later one.
TEST_F(SoundLayer, StatusAndPlayFailuresDecideOnlyThatPlay) {
  Open({&longSound});
  ASSERT_EQ(SoundEntryPlay(&longSound, 0), 1);
  StandInSoundFail(kSoundCallGetStatus, 1);
  // The sound is still playing, but with its status unread the play goes ahead.
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 1) << "an unread status counts as idle";
  SoundEntryStop(&longSound);
  StandInSoundFail(kSoundCallPlay, 1);
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 0);
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 1);
}

/* ---- Lost buffers -------------------------------------------------------- */

TEST_F(SoundLayer, ALostBufferIsRestoredAndRefilledOnTheNextPlay) {
  // The buffer is lost before the first play; that play restores it once and refills it from the
  // resource.
  Open({&longSound});
  StandInSoundLoseBuffers();
  ASSERT_EQ(SoundEntryPlay(&longSound, 0), 1);
  EXPECT_EQ(StandInSoundCalls(kSoundCallRestore), 1u);
  Tick();
  EXPECT_EQ(Mix(0, kSamplesPerTick), Ramp(kSamplesPerTick)) << "refilled from the resource";
}

TEST_F(SoundLayer, AnEmptyDataChunkBeforeTheFormatIsNotWhatALostBufferIsRefilledFrom) {
  // The walk must not stop at the empty chunk for any reader: the buffer was
  // filled from the real one, and so must the refill be.
  resources.Add("EMPTYFIRST",
                WaveImage({{"data", {}}, {"fmt ", PcmFormat(1, 22050, 16)}, {"data", Ramp16(kLongSamples)}}));
  // Fetched again, because the module was taken in SetUp before this resource was added.
  module = resources.module();
  Open({&emptyFirst});
  ASSERT_NE(emptyFirst.object, nullptr);
  // 88200 bytes, the size of the second data chunk, not the empty one.
  EXPECT_EQ(emptyFirst.object->waveSize, kLongSamples * 2) << "the sound keeps the empty chunk";
  StandInSoundLoseBuffers();
  ASSERT_EQ(SoundEntryPlay(&emptyFirst, 0), 1) << "the first play after the loss fails";
  Tick();
  EXPECT_EQ(Mix(0, kSamplesPerTick), Ramp(kSamplesPerTick)) << "the refill lost the samples";

  IDirectSoundBuffer *buffer = emptyFirst.object->buffers[0];
  SoundEntryStop(&emptyFirst);
  StandInSoundLoseBuffers();
  // ReloadBuffer finds the wave by name and must also skip the empty chunk.
  ASSERT_EQ(ReloadBuffer(buffer, "EMPTYFIRST"), 1) << "reloading by name refilled nothing";
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  Tick();
  // The second tick's samples begin at 1225 in the gathered mix, and must be the ramp's start
  // again.
  EXPECT_EQ(Mix(kSamplesPerTick, kSamplesPerTick), Ramp(kSamplesPerTick)) << "reloading by name took the empty chunk";
}

// The failed restore produces no trace event; the next play calls Restore a second time and
// succeeds.
TEST_F(SoundLayer, AFailedRestoreDropsThatPlayAndTheNextPlayTriesAgain) {
  Open({&longSound});
  StandInSoundLoseBuffers();
  StandInSoundFail(kSoundCallRestore, 1);
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 0);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 1);
  EXPECT_EQ(StandInSoundCalls(kSoundCallRestore), 2u);
  Tick();
  EXPECT_EQ(Mix(0, kSamplesPerTick), Ramp(kSamplesPerTick));
}

// The restore succeeds but the refill's Lock fails, so the play answers 0.
TEST_F(SoundLayer, AFailedRefillDropsThatPlay) {
  Open({&longSound});
  StandInSoundLoseBuffers();
  StandInSoundFail(kSoundCallLock, 1);
  EXPECT_EQ(SoundEntryPlay(&longSound, 0), 0);
}

// DirectSound may hand a lock back in two parts, the end of the buffer and
// then its start; the second part takes the wave from where the first ended.
TEST_F(SoundLayer, AWrappedLockIsFilledFromWhereItsFirstPartEnded) {
  struct Case {
    const char *what;
    bool refill;  // wrap the refill of a lost buffer rather than the first fill
    // The size of the lock's first part, the one at the buffer's end.
    uint32_t firstBytes;
  } cases[] = {
      {"the first fill, wrapped 1000 bytes before the end", false, 1000},
      {"the first fill, wrapped one byte before the end", false, 1},
      {"the refill of a lost buffer, wrapped 3001 bytes before the end", true, 3001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The first fill happens inside Open, so the wrap must be set before it.
    if (!c.refill) StandInSoundWrapNextLock(c.firstBytes);
    Open({&tone});
    ASSERT_NE(tone.object, nullptr);
    IDirectSoundBuffer *buffer = tone.object->buffers[0];
    ASSERT_NE(buffer, nullptr);
    if (c.refill) {
      StandInSoundLoseBuffers();
      // Set after the loss so the refill's lock, not the first fill's, is the one that wraps.
      StandInSoundWrapNextLock(c.firstBytes);
      EXPECT_EQ(SoundEntryPlay(&tone, 0), 1);
      SoundEntryStop(&tone);
    }
    const uint8_t *wave = static_cast<const uint8_t *>(tone.object->waveData);
    const uint32_t size = tone.object->waveSize;
    ASSERT_GT(size, c.firstBytes);
    void *part1 = nullptr, *part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    // An unwrapped lock of the whole buffer, so held shows its bytes in buffer order.
    ASSERT_EQ(buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
    ASSERT_EQ(bytes1, size);
    const uint8_t *held = static_cast<const uint8_t *>(part1);
    // For TONE's 4410 bytes and a first part of 1000, buffer bytes 3410 to 4409 must hold wave
    // bytes 0 to 999, and buffer bytes 0 to 3409 wave bytes 1000 to 4409.
    const uint32_t rest = size - c.firstBytes;
    EXPECT_EQ(std::vector<uint8_t>(held + rest, held + size), std::vector<uint8_t>(wave, wave + c.firstBytes))
        << "the first part: the wave's first bytes at the buffer's end";
    EXPECT_EQ(std::vector<uint8_t>(held, held + rest), std::vector<uint8_t>(wave + c.firstBytes, wave + size))
        << "the second part: the rest of the wave at the buffer's start";
    buffer->Unlock(part1, bytes1, part2, bytes2);
    // Each case opens again, so each is closed; TearDown closes the last table once more.
    SoundLayerClose(table.data());
  }
}

TEST_F(SoundLayer, ReloadBufferRestoresAndRefillsByName) {
  Open({&longSound});
  IDirectSoundBuffer *buffer = longSound.object->buffers[0];
  StandInSoundLoseBuffers();
  // An unknown name restores nothing and leaves the buffer lost.
  EXPECT_EQ(ReloadBuffer(buffer, "MISSING"), 0);
  EXPECT_EQ(Status(buffer), DWORD(DSBSTATUS_BUFFERLOST));
  StandInSoundFail(kSoundCallRestore, 1);
  EXPECT_EQ(ReloadBuffer(buffer, "LONG"), 0);
  EXPECT_EQ(ReloadBuffer(buffer, "LONG"), 1);
  EXPECT_EQ(Status(buffer), 0u);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  Tick();
  EXPECT_EQ(Mix(0, kSamplesPerTick), Ramp(kSamplesPerTick));
}

/* ---- Objects of several buffers ------------------------------------------ */

TEST_F(SoundLayer, SeveralBuffersTakeTurnsAndTheOldestIsCutOff) {
  // An empty table still gives the layer its device, which the live count later includes.
  Open({});
  IDirectSound *device = MakeDevice();
  // Three buffers: one load and two duplicates of it.
  SoundObject *o = SoundObjectCreate(device, "LONG", 3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(StandInSoundCalls(kSoundCallDuplicate), 2u);
  EXPECT_EQ(StandInSoundCalls(kSoundCallCreateBuffer), 1u) << "one load, two duplicates";
  // A looping play is refused when the object has more than one buffer.
  EXPECT_EQ(SoundObjectPlay(o, DSBPLAY_LOOPING), 0) << "only one-buffer sounds loop";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SoundObjectPlay(o, 0), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(o->buffers[i]), DWORD(DSBSTATUS_PLAYING));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_NE(heard[0].buffer, heard[1].buffer);
  EXPECT_NE(heard[1].buffer, heard[2].buffer);

  // All three are sounding, so the fourth play stops buffer 0 and plays it again, which shows as a
  // stop and a play on the first buffer's id.
  EXPECT_EQ(SoundObjectPlay(o, 0), 1) << "the next in turn is cut off and reused";
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[3].what, "stop");
  EXPECT_EQ(heard[3].buffer, heard[0].buffer);
  EXPECT_EQ(heard[4].what, "play");
  EXPECT_EQ(heard[4].buffer, heard[0].buffer);
  EXPECT_EQ(o->current, 0);

  // Stop reaches every buffer of the object.
  EXPECT_EQ(SoundObjectStop(o), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(o->buffers[i]), 0u);
  SoundObjectDestroy(o);
  device->Release();
}

TEST_F(SoundLayer, AFailedDuplicateLoadsAFreshBufferAndTwoFailuresDestroyTheObject) {
  Open({});
  IDirectSound *device = MakeDevice();
  StandInSoundFail(kSoundCallDuplicate, 1);
  SoundObject *o = SoundObjectCreate(device, "TONE", 2);
  ASSERT_NE(o, nullptr);
  // The duplicate failed, so the second buffer is a fresh load, making two CreateSoundBuffer
  // calls.
  EXPECT_NE(o->buffers[1], nullptr);
  EXPECT_EQ(StandInSoundCalls(kSoundCallCreateBuffer), 2u);
  SoundObjectDestroy(o);

  StandInSoundFail(kSoundCallDuplicate, 1);
  StandInSoundFail(kSoundCallCreateBuffer, 2);  // the fresh load fails too
  EXPECT_EQ(SoundObjectCreate(device, "TONE", 2), nullptr);
  // Nothing of the failed object stays alive.
  EXPECT_EQ(StandInSoundLiveObjects(), 2) << "the layer's device and the test's";

  o = SoundObjectCreate(device, "TONE", 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->bufferCount, 1) << "a count below 1 counts as 1";
  SoundObjectDestroy(o);
  // A null object is ignored.
  SoundObjectDestroy(nullptr);
  device->Release();
}

/* ---- Pan, volume and frequency ------------------------------------------- */

TEST_F(SoundLayer, PanVolumeAndFrequencyAreClampedToDirectSoundsRanges) {
  Open({&tone});
  IDirectSoundBuffer *buffer = tone.object->buffers[0];
  auto pan = [&] {
    LONG v = 0;
    buffer->GetPan(&v);
    return int64_t(v);
  };
  auto volume = [&] {
    LONG v = 0;
    buffer->GetVolume(&v);
    return int64_t(v);
  };
  auto frequency = [&] {
    DWORD v = 0;
    buffer->GetFrequency(&v);
    return int64_t(v);
  };
  struct Row {
    const char *what;
    std::function<void()> set;
    std::function<int64_t()> get;
    int64_t expected;
  } rows[] = {
      {"pan right of the right", [&] { SoundObjectSetPan(tone.object, 20000); }, pan, 10000},
      {"pan left of the left", [&] { SoundObjectSetPan(tone.object, -20000); }, pan, -10000},
      {"pan inside", [&] { SoundObjectSetPan(tone.object, -1234); }, pan, -1234},
      {"volume above 0", [&] { SoundObjectSetVolume(tone.object, 5); }, volume, 0},
      {"volume below -10000", [&] { SoundObjectSetVolume(tone.object, -99999); }, volume, -10000},
      {"volume inside", [&] { SoundObjectSetVolume(tone.object, -600); }, volume, -600},
      {"frequency 0", [&] { SoundObjectSetFrequency(tone.object, 0); }, frequency, 100},
      {"frequency too high", [&] { SoundObjectSetFrequency(tone.object, 4000000000u); }, frequency, 100000},
      {"frequency inside", [&] { SoundObjectSetFrequency(tone.object, 44100); }, frequency, 44100},
  };
  // The rows act in order on the same buffer, so the last volume row leaves -600.
  for (const Row &row : rows) {
    row.set();
    EXPECT_EQ(row.get(), row.expected) << row.what;
  }
  // While the only buffer sounds there is none to set.
  ASSERT_EQ(SoundEntryPlay(&tone, 0), 1);
  SoundObjectSetVolume(tone.object, -100);
  // The call while the buffer sounds changes nothing, so the -600 set by the rows remains.
  EXPECT_EQ(volume(), -600);
  // A null object is ignored.
  SoundObjectSetPan(nullptr, 0);
}

/* ---- Finding waves ------------------------------------------------------- */

TEST_F(SoundLayer, FindWaveReadsOnlyWithinTheResourcesRealSize) {
  // The RIFF length claims 1000 more bytes than the resource has, and the
  // data chunk's body runs past the resource.
  Bytes lying = WaveImage({{"fmt ", PcmFormat(1, 22050, 16)}, {"data", Ramp16(10), 5000}}, 2000);
  resources.Add("LYING", lying);
  module = resources.module();
  // Each output starts non-null and nonzero so the checks show that FindWave writes every one.
  const void *format = &format, *data = &data;
  uint32_t size = 9;
  // Found, so 1 and a format, but with the data chunk's body running past the resource, no data
  // and size 0.
  EXPECT_EQ(FindWave(module, "LYING", &format, &data, &size), 1) << "found, if not playable";
  EXPECT_NE(format, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(FindWave(module, "MISSING", &format, &data, &size), 0);
  EXPECT_EQ(format, nullptr);
  // The out-pointers may be null; TONE's 2205 samples are 4410 bytes.
  EXPECT_EQ(FindWave(module, "TONE", nullptr, nullptr, &size), 1);
  EXPECT_EQ(size, 4410u);
  // A null name finds nothing.
  EXPECT_EQ(FindWave(module, nullptr, &format, &data, &size), 0);
}

}  // namespace
#endif

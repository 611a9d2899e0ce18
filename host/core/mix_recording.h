/* mix_recording.h - the sound a run made, kept for a WAV file: it takes the
 * stand-in mixer's new samples after every tick and spools them to a
 * temporary file, so a long run holds no more than a few KB of them in
 * memory.
 *
 * It keeps the run's first kMaxSamples (ten minutes at 22050 a second,
 * 26 MB on disk); later samples are taken from the mixer and counted, not
 * kept. The Windows build plays through the real DirectSound, which hands
 * out nothing: its recording stays empty.
 */
#ifndef GAUGE_HOST_MIX_RECORDING_H
#define GAUGE_HOST_MIX_RECORDING_H

#include <cstdint>
#include <cstdio>
#include <string>

class MixRecording {
 public:
  static constexpr uint32_t kSampleRate = 22050;
  static constexpr uint64_t kMaxSamples = uint64_t(kSampleRate) * 600;

  MixRecording() = default;
  ~MixRecording();
  MixRecording(const MixRecording &) = delete;
  MixRecording &operator=(const MixRecording &) = delete;

  /* Takes every sample the mixer has made since the last call. */
  void Collect();
  /* Writes what was kept as a mono 16-bit PCM WAV file; false, with the
   * reason in `error`, when it cannot. */
  bool WriteWav(const std::string &path, std::string *error);

  uint64_t kept() const { return kept_; }
  /* Samples made past kMaxSamples, and by the mixer while it was full. */
  uint64_t dropped() const;

 private:
  std::FILE *spool_ = nullptr;
  bool spoolFailed_ = false;
  uint64_t kept_ = 0;
  uint64_t droppedHere_ = 0;
};

#endif

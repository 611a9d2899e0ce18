// dsound_mixer.cpp - the stand-in DirectSound's clock and mixer: sounding
// buffers move on with the host's ticks and are summed into one mono 16-bit
// track at 22050 samples a second, which can be written as a WAV file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsound_standin.h"

namespace standin {

int32_t SoundBuffer::SampleAt(uint32_t frame) const {
  const uint8_t *at = data_->data() + size_t(frame) * format_.nBlockAlign;
  int32_t sum = 0;
  for (int c = 0; c < format_.nChannels; ++c) {
    if (format_.wBitsPerSample == 8) {
      sum += (int32_t(at[c]) - 128) * 256;
    } else {
      sum += int16_t(uint16_t(at[2 * c] | at[2 * c + 1] << 8));
    }
  }
  return sum / format_.nChannels;
}

void SoundBuffer::MixInto(int32_t *mix, uint64_t count, uint32_t mixRate) {
  if (!playing_ || lost_ || !device_ || !count) return;
  const uint64_t length = uint64_t(frames()) << 32;  // frames, 32.32
  const uint64_t step = (uint64_t(frequency_) << 32) / mixRate;
  if (!length) {
    playing_ = looping_ = false;
    return;
  }
  if (!mix) {
    unsigned __int128 end = (unsigned __int128)position_ + (unsigned __int128)step * count;
    if (looping_) {
      position_ = uint64_t(end % length);
    } else if (end >= length) {
      playing_ = false;
      position_ = 0;
    } else {
      position_ = uint64_t(end);
    }
    return;
  }
  // Volume is an attenuation in hundredths of a decibel.
  const double gain = volume_ == 0 ? 1.0 : std::pow(10.0, volume_ / 2000.0);
  for (uint64_t i = 0; i < count; ++i) {
    if (position_ >= length) {
      if (!looping_) break;
      position_ %= length;
    }
    mix[i] += int32_t(std::lround(SampleAt(uint32_t(position_ >> 32)) * gain));
    position_ += step;
  }
  if (position_ >= length) {
    if (looping_) {
      position_ %= length;
    } else {
      // A one-shot buffer stops at its end and the next Play starts it over.
      playing_ = false;
      position_ = 0;
    }
  }
}

}  // namespace standin

using namespace standin;

namespace {

void PutWord(std::FILE *f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int(v >> (8 * i) & 0xFF), f);
}

}  // namespace

extern "C" {

void StandInSoundAdvance(uint32_t ticks, uint32_t ticksPerSecond) {
  if (!ticksPerSecond) return;
  SoundWorld &w = World();
  // Whole samples only; the rest carries over, so the mix keeps to the clock.
  uint64_t total = w.clockRemainder + uint64_t(ticks) * kMixRate;
  uint64_t samples = total / ticksPerSecond;
  w.clockRemainder = total % ticksPerSecond;

  std::vector<SoundBuffer *> sounding;
  for (SoundBuffer *buffer : w.buffers)
    if (buffer->sounding()) sounding.push_back(buffer);
  std::vector<int32_t> sum;
  while (samples) {
    size_t room = kMixCap - std::min(kMixCap, w.mix.size());
    if (!room) {
      for (SoundBuffer *buffer : sounding) buffer->MixInto(nullptr, samples, kMixRate);
      break;
    }
    size_t chunk = size_t(std::min<uint64_t>({samples, room, 1u << 16}));
    samples -= chunk;
    if (sounding.empty()) {  // silence, the common case: no sum to clamp
      w.mix.resize(w.mix.size() + chunk);
      continue;
    }
    sum.assign(chunk, 0);
    for (SoundBuffer *buffer : sounding) buffer->MixInto(sum.data(), chunk, kMixRate);
    for (int32_t s : sum) w.mix.push_back(int16_t(std::clamp(s, -32768, 32767)));
  }
}

const int16_t *StandInSoundMix(uint32_t *count) {
  if (count) *count = uint32_t(World().mix.size());
  return World().mix.data();
}

int StandInSoundWriteWav(const char *path) {
  if (!path) return 0;
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return 0;
  const std::vector<int16_t> &mix = World().mix;
  uint32_t bytes = uint32_t(mix.size() * 2);
  std::fputs("RIFF", f);
  PutWord(f, 36 + bytes, 4);
  std::fputs("WAVEfmt ", f);
  PutWord(f, 16, 4);
  PutWord(f, WAVE_FORMAT_PCM, 2);
  PutWord(f, 1, 2);  // mono
  PutWord(f, kMixRate, 4);
  PutWord(f, kMixRate * 2, 4);
  PutWord(f, 2, 2);
  PutWord(f, 16, 2);
  std::fputs("data", f);
  PutWord(f, bytes, 4);
  for (int16_t s : mix) PutWord(f, uint16_t(s), 2);
  bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok ? 1 : 0;
}

}  // extern "C"

// dsound_mixer.cpp - the stand-in DirectSound's clock and mixer: sounding
// buffers move on with the host's ticks and are summed into one mono 16-bit
// track at 22050 samples a second, which is handed out to whoever takes it
// (a WAV recording, a browser's audio) and then forgotten.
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

extern "C" {

int32_t StandInSoundSounding(const char *name) {
  int32_t count = 0;
  for (SoundBuffer *buffer : World().buffers) count += buffer->sounding() && name && buffer->name() == name;
  return count;
}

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
    size_t held = w.mix.size() - w.taken;
    size_t room = kMixCap - size_t(std::min<uint64_t>(kMixCap, held + w.silence));
    if (!room) {
      for (SoundBuffer *buffer : sounding) buffer->MixInto(nullptr, samples, kMixRate);
      w.dropped += samples;
      break;
    }
    size_t chunk = size_t(std::min<uint64_t>({samples, room, 1u << 16}));
    samples -= chunk;
    if (sounding.empty()) {  // silence, the common case: counted, not stored
      w.silence += chunk;
      continue;
    }
    if (w.taken && w.mix.size() + w.silence + chunk > kMixCap) {
      // Taken samples go, so the vector never holds more than the cap.
      w.mix.erase(w.mix.begin(), w.mix.begin() + std::ptrdiff_t(w.taken));
      w.taken = 0;
    }
    w.mix.insert(w.mix.end(), size_t(w.silence), int16_t(0));
    w.silence = 0;
    sum.assign(chunk, 0);
    for (SoundBuffer *buffer : sounding) buffer->MixInto(sum.data(), chunk, kMixRate);
    for (int32_t s : sum) w.mix.push_back(int16_t(std::clamp(s, -32768, 32767)));
  }
}

uint32_t StandInSoundTake(int16_t *out, uint32_t max) {
  SoundWorld &w = World();
  if (!out) return 0;
  size_t stored = std::min<size_t>(max, w.mix.size() - w.taken);
  std::copy(w.mix.begin() + std::ptrdiff_t(w.taken), w.mix.begin() + std::ptrdiff_t(w.taken + stored), out);
  w.taken += stored;
  size_t quiet = size_t(std::min<uint64_t>(max - stored, w.silence));
  std::fill(out + stored, out + stored + quiet, int16_t(0));
  w.silence -= quiet;
  if (w.taken == w.mix.size()) {
    w.mix.clear();  // keeps its memory for the next samples
    w.taken = 0;
  }
  return uint32_t(stored + quiet);
}

uint64_t StandInSoundDropped(void) { return World().dropped; }

}  // extern "C"

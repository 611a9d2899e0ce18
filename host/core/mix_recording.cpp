/* mix_recording.cpp - the run's sound spooled to a temporary file and
 * streamed out as a WAV file. */
#include "mix_recording.h"

#include <algorithm>
#include <vector>

#include "stand_in_controls.h"

namespace {

const size_t kChunk = 4096;  // samples moved at a time

void PutWord(std::FILE *f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int(v >> (8 * i) & 0xFF), f);
}

}  // namespace

MixRecording::~MixRecording() {
  if (spool_) std::fclose(spool_);
}

uint64_t MixRecording::dropped() const { return droppedHere_ + standin::SoundDropped(); }

// Drains the mixer a chunk at a time until a short read shows it is empty. A read of exactly 4096
// loops once more, which may return zero.
void MixRecording::Collect() {
  int16_t samples[kChunk];
  uint8_t bytes[2 * kChunk];
  for (;;) {
    uint32_t count = standin::TakeSound(samples, kChunk);
    // Once kept_ reaches kMaxSamples, keep is zero and each whole count goes to droppedHere_.
    uint64_t keep = std::min<uint64_t>(count, kMaxSamples - kept_);
    // The spool opens on the first sample kept. A failed tmpfile is never retried, yet later
    // samples still count in kept_.
    if (keep && !spool_ && !spoolFailed_) {
      spool_ = std::tmpfile();
      spoolFailed_ = !spool_;
    }
    if (keep && spool_) {
      for (uint64_t i = 0; i < keep; ++i) {  // little-endian, as in the file
        bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
      }
      // A failure here stays set, so WriteWav refuses the whole recording.
      spoolFailed_ = spoolFailed_ || std::fwrite(bytes, 2, size_t(keep), spool_) != keep;
    }
    kept_ += keep;
    droppedHere_ += count - keep;
    if (count < kChunk) break;
  }
}

bool MixRecording::WriteWav(const std::string &path, std::string *error) {
  Collect();
  if (spoolFailed_) {
    *error = "the sound could not be spooled to a temporary file";
    return false;
  }
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  // Example: 1000 kept samples give a data size of 2000 and a RIFF size of 2036. The 36 covers the
  // header bytes after the RIFF size field.
  const uint32_t bytes = uint32_t(kept_ * 2);  // at most 26 MB, well inside the format's 4 GB
  std::fputs("RIFF", f);
  PutWord(f, 36 + bytes, 4);
  std::fputs("WAVEfmt ", f);
  PutWord(f, 16, 4);
  PutWord(f, 1, 2);  // PCM
  PutWord(f, 1, 2);  // mono
  PutWord(f, kSampleRate, 4);
  // Byte rate for 2-byte mono frames: 44100 bytes a second.
  PutWord(f, kSampleRate * 2, 4);
  PutWord(f, 2, 2);
  PutWord(f, 16, 2);
  std::fputs("data", f);
  PutWord(f, bytes, 4);
  bool ok = true;
  // No spool means nothing was kept, so only the 44-byte header is written.
  if (spool_) {
    std::rewind(spool_);
    std::vector<char> chunk(2 * kChunk);
    uint64_t left = bytes;
    while (left && ok) {
      size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
      ok = std::fread(chunk.data(), 1, n, spool_) == n && std::fwrite(chunk.data(), 1, n, f) == n;
      left -= n;
    }
    std::fseek(spool_, 0, SEEK_END);  // later samples go after these
  }
  // A read or write failure, a stream error, or a failing fclose all give the same message.
  ok = !std::ferror(f) && ok;
  if (std::fclose(f) != 0 || !ok) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

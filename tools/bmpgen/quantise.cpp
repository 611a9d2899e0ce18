// quantise.cpp - median-cut palette building and nearest-colour mapping.
#include "quantise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

// Pixels this little covered turn into the see-through colour.
constexpr float kTransparentBelow = 0.35f;
// Darkest grey a covered pixel may take when black means see-through.
constexpr uint8_t kDarkestOpaque = 6;

// One distinct colour of the picture, with each channel 0..255, and how many pixels carry it.
struct Entry {
  int r, g, b;
  uint32_t count;
};

// A group of colours that median cut may split; each box left at the end becomes one palette
// colour, the mean of its entries weighted by count.
struct Box {
  std::vector<Entry> entries;
  uint64_t Weight() const {
    uint64_t w = 0;
    for (const Entry &e : entries) w += e.count;
    return w;
  }
  // Widest channel, and how wide it is.
  int Axis(int *spread) const {
    // lo and hi start at opposite ends so the first entry sets both. Only a strictly wider channel
    // replaces the current one, so a tie goes to red, then green.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const Entry &e : entries) {
      const int v[3] = {e.r, e.g, e.b};
      for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], v[c]), hi[c] = std::max(hi[c], v[c]);
    }
    int axis = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
    *spread = hi[axis] - lo[axis];
    return axis;
  }
};

int Channel(const Entry &e, int axis) { return axis == 0 ? e.r : axis == 1 ? e.g : e.b; }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

int Distance2(const Rgb8 &p, const Entry &e) {
  // Green counts most and blue least, roughly as the eye weighs them.
  const int dr = p.r - e.r, dg = p.g - e.g, db = p.b - e.b;
  // Weights 3, 4 and 2 are applied to the squared channel differences; the result is compared and
  // never rooted.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Starts with a single box holding every colour and splits one box per pass. It stops at `want`
// boxes, or sooner once every box has one entry or zero spread.
std::vector<Rgb8> MedianCut(const std::vector<Entry> &colours, size_t want) {
  std::vector<Box> boxes{{colours}};
  while (boxes.size() < want) {
    // Split the box whose colours spread widest, weighted by how many pixels
    // it holds, so large smooth areas get fine steps.
    size_t pick = boxes.size();
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].entries.size() < 2) continue;
      int spread = 0;
      boxes[i].Axis(&spread);
      // Spread times the square root of the pixel count: a box with spread 40 over 100 pixels
      // scores 400 and is split before one with spread 100 over 4 pixels, which scores 200.
      const double score = spread * std::sqrt(static_cast<double>(boxes[i].Weight()));
      if (score > best) best = score, pick = i;
    }
    // No box scored above zero, so nothing is left worth splitting.
    if (pick == boxes.size()) break;
    int spread = 0;
    const int axis = boxes[pick].Axis(&spread);
    std::vector<Entry> &e = boxes[pick].entries;
    // The full-colour tie-break gives one fixed order even though std::sort is not stable, so the
    // cut and the palette do not depend on sort internals.
    std::sort(e.begin(), e.end(), [axis](const Entry &a, const Entry &b) {
      const int ca = Channel(a, axis), cb = Channel(b, axis);
      if (ca != cb) return ca < cb;
      return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
    });
    const uint64_t half = boxes[pick].Weight() / 2;
    uint64_t run = 0;
    // The cut is the first index where the counts before it reach half the weight, kept within
    // 1..size-1 so both halves are non-empty. Counts 5,1,1,1 have half 4: the run is 5 at cut 1,
    // giving {5} and {1,1,1}.
    size_t cut = 1;
    for (; cut < e.size() - 1; ++cut) {
      run += e[cut - 1].count;
      if (run >= half) break;
    }
    Box upper{std::vector<Entry>(e.begin() + static_cast<long>(cut), e.end())};
    e.resize(cut);
    boxes.push_back(std::move(upper));
  }
  std::vector<Rgb8> palette;
  for (const Box &box : boxes) {
    double r = 0, g = 0, b = 0, n = 0;
    for (const Entry &e : box.entries)
      r += e.r * double(e.count), g += e.g * double(e.count), b += e.b * double(e.count), n += e.count;
    palette.push_back({ToByte(float(r / n)), ToByte(float(g / n)), ToByte(float(b / n))});
  }
  return palette;
}

size_t Nearest(const std::vector<Rgb8> &palette, const Entry &e) {
  size_t best = 0;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int d = Distance2(palette[i], e);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// Each round moves every palette colour to the count-weighted mean of the colours nearest to it.
// An entry that no colour picks keeps its old value.
void Refine(std::vector<Rgb8> &palette, const std::vector<Entry> &colours, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> sum(palette.size() * 4, 0);
    for (const Entry &e : colours) {
      const size_t i = Nearest(palette, e);
      sum[i * 4] += e.r * double(e.count), sum[i * 4 + 1] += e.g * double(e.count);
      sum[i * 4 + 2] += e.b * double(e.count), sum[i * 4 + 3] += e.count;
    }
    for (size_t i = 0; i < palette.size(); ++i) {
      if (sum[i * 4 + 3] == 0) continue;
      const double n = sum[i * 4 + 3];
      palette[i] = {ToByte(float(sum[i * 4] / n)), ToByte(float(sum[i * 4 + 1] / n)),
                    ToByte(float(sum[i * 4 + 2] / n))};
    }
  }
}

}  // namespace

IndexedImage Quantise(const Canvas &canvas, BlackUse black) {
  const int w = canvas.Width(), h = canvas.Height();
  // Each pixel gets a key packed as 0xRRGGBB, or -1 when it stays see-through and so keeps index
  // 0.
  std::vector<int> key(static_cast<size_t>(w) * h, -1);  // -1: see-through
  std::map<int, uint32_t> histogram;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (black == BlackUse::Transparent && canvas.Alpha(x, y) < kTransparentBelow) continue;
      const Colour c = canvas.Over(x, y);
      Rgb8 p{ToByte(c.r), ToByte(c.g), ToByte(c.b)};
      // Lifting every channel to at least 6 means no covered pixel of an overlay can be pure
      // black, which index 0 stands for.
      if (black == BlackUse::Transparent)
        p = {std::max(p.r, kDarkestOpaque), std::max(p.g, kDarkestOpaque), std::max(p.b, kDarkestOpaque)};
      const int k = p.r << 16 | p.g << 8 | p.b;
      key[static_cast<size_t>(y) * w + x] = k;
      ++histogram[k];
    }
  }
  std::vector<Entry> colours;
  for (const auto &[k, count] : histogram) colours.push_back({k >> 16, (k >> 8) & 0xFF, k & 0xFF, count});

  // Entry 0 stays black; the others are this picture's own colours.
  std::vector<Rgb8> palette;
  // With 255 colours or fewer, every colour is kept exactly, in ascending key order, with no
  // quantising loss.
  if (colours.size() <= 255) {
    for (const Entry &e : colours)
      palette.push_back({static_cast<uint8_t>(e.r), static_cast<uint8_t>(e.g), static_cast<uint8_t>(e.b)});
  } else {
    palette = MedianCut(colours, 255);
    Refine(palette, colours, 6);
  }
  if (black == BlackUse::Transparent) {
    for (Rgb8 &p : palette) {
      if (p.r == 0 && p.g == 0 && p.b == 0) p = {kDarkestOpaque, kDarkestOpaque, kDarkestOpaque};
    }
  }

  IndexedImage image;
  image.width = w;
  image.height = h;
  // Index 0 is always black, and the picture's own colours take indices 1 onward.
  image.palette[0] = {0, 0, 0};
  for (size_t i = 0; i < palette.size(); ++i) image.palette[i + 1] = palette[i];
  // The search runs over index 0 plus the palette entries actually filled, not the unused tail.
  std::vector<Rgb8> candidates(image.palette.begin(), image.palette.begin() + static_cast<long>(palette.size()) + 1);

  // Caches the chosen index per distinct colour, so each colour is searched once rather than once
  // per pixel.
  std::map<int, uint8_t> mapping;
  image.indices.assign(static_cast<size_t>(w) * h, 0);
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] < 0) continue;
    auto found = mapping.find(key[i]);
    if (found == mapping.end()) {
      const Entry e{key[i] >> 16, (key[i] >> 8) & 0xFF, key[i] & 0xFF, 1};
      // A covered pixel of an overlay never takes the see-through entry.
      size_t best = black == BlackUse::Transparent ? 1 : 0;
      int bestDistance = 1 << 30;
      for (size_t j = best; j < candidates.size(); ++j) {
        const int d = Distance2(candidates[j], e);
        if (d < bestDistance) bestDistance = d, best = j;
      }
      found = mapping.emplace(key[i], static_cast<uint8_t>(best)).first;
    }
    image.indices[i] = found->second;
  }
  return image;
}

/* contact_sheet.cpp - the preview contact sheet: PNGs read with stb_image
 * (kept private to this file), scaled by area averaging, laid out in rows,
 * captioned with the renderer's text boxes. */
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "png_writer.h"
#include "text_file.h"
#include "text_raster.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

const int kMaxInputSide = 8192;    // a snapshot is a gauge, a few hundred pixels
const int kMaxScaledWidth = 4096;  // a freakishly wide picture is shrunk to this
const int kPad = 16;
const int kCaptionGap = 6;
const int kCaptionHeight = 24;
const int kCaptionCharWidth = 8;  // a generous guess at the caption font's advance
const Colour kBackground{32, 33, 36};
const Colour kFrame{90, 92, 96};
const Colour kCaption{208, 210, 214};

/* For each destination pixel along one axis, the source pixels under it
 * and the share of each. */
struct Tap {
  int source;
  float weight;
};

std::vector<std::vector<Tap>> Footprints(int sourceSize, int destSize) {
  std::vector<std::vector<Tap>> taps(destSize);
  const double scale = static_cast<double>(sourceSize) / destSize;
  for (int d = 0; d < destSize; ++d) {
    const double a = d * scale, b = (d + 1) * scale;
    const int first = static_cast<int>(std::floor(a));
    const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(b)) - 1);
    for (int i = first; i <= last; ++i) {
      const double overlap = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
      if (overlap > 0) taps[d].push_back(Tap{i, static_cast<float>(overlap / (b - a))});
    }
  }
  return taps;
}

/* Area averaging: smooth when shrinking, and when enlarging each source
 * pixel stays a crisp block with only its edges shared. */
Image Resample(const Image &in, int width, int height) {
  const auto rows = Footprints(in.height, height);
  const auto columns = Footprints(in.width, width);
  std::vector<float> tall(static_cast<size_t>(height) * in.width * 4, 0.f);
  for (int y = 0; y < height; ++y)
    for (const Tap &t : rows[y])
      for (int x = 0; x < in.width; ++x)
        for (int k = 0; k < 4; ++k)
          tall[(static_cast<size_t>(y) * in.width + x) * 4 + k] += t.weight * PixelAt(in, x, t.source)[k];
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 4; ++k) {
        float v = 0.f;
        for (const Tap &t : columns[x]) v += t.weight * tall[(static_cast<size_t>(y) * in.width + t.source) * 4 + k];
        PixelAt(out, x, y)[k] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f));
      }
  return out;
}

void Fill(Image &canvas, int x0, int y0, int width, int height, Colour c) {
  for (int y = std::max(0, y0); y < std::min(canvas.height, y0 + height); ++y)
    for (int x = std::max(0, x0); x < std::min(canvas.width, x0 + width); ++x)
      BlendPixel(canvas, x, y, c.r, c.g, c.b, 1.f);
}

struct Slot {
  Image scaled;
  int width;  // the picture's or the caption's, whichever is wider
  int x, y;
};

}  // namespace

bool BuildContactSheet(const std::vector<SheetEntry> &entries, Image *out, std::string *error) {
  if (entries.empty()) {
    *error = "no pictures to lay out";
    return false;
  }
  std::vector<Slot> slots;
  for (const SheetEntry &e : entries) {
    const Image &in = e.image;
    if (in.width <= 0 || in.height <= 0 || in.width > kMaxInputSide || in.height > kMaxInputSide ||
        in.rgba.size() != static_cast<size_t>(in.width) * in.height * 4) {
      *error = e.caption + ": the picture is empty, too large, or its pixels do not match its size";
      return false;
    }
    double scale = static_cast<double>(kSheetImageHeight) / in.height;
    if (in.width * scale > kMaxScaledWidth) scale = static_cast<double>(kMaxScaledWidth) / in.width;
    const int width = std::max(1, static_cast<int>(std::lround(in.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(in.height * scale)));
    const int captionWidth = static_cast<int>(std::min<size_t>(e.caption.size(), 200)) * kCaptionCharWidth;
    slots.push_back(Slot{Resample(in, width, height), std::max(width, captionWidth), 0, 0});
  }
  // Rows wrap at kSheetRowWidth, widened so that two of the widest pictures
  // share a row (the states of one gauge side by side).
  int widest = 0;
  for (const Slot &s : slots) widest = std::max(widest, s.width);
  const int rowWidth = std::clamp(2 * widest + 3 * kPad, kSheetRowWidth, kSheetMaxRowWidth);
  const int rowHeight = kSheetImageHeight + kCaptionGap + kCaptionHeight + kPad;
  int x = kPad, y = kPad, sheetWidth = 0;
  for (Slot &s : slots) {
    if (x > kPad && x + s.width + kPad > rowWidth) {
      x = kPad;
      y += rowHeight;
    }
    s.x = x;
    s.y = y;
    x += s.width + kPad;
    sheetWidth = std::max(sheetWidth, x);
  }
  out->width = sheetWidth;
  out->height = y + rowHeight;
  out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 255);
  Fill(*out, 0, 0, out->width, out->height, kBackground);

  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot &s = slots[i];
    const int left = s.x + (s.width - s.scaled.width) / 2;
    const int top = s.y + (kSheetImageHeight - s.scaled.height) / 2;
    // A thin frame shows where a gauge with a black edge ends.
    Fill(*out, left - 1, top - 1, s.scaled.width + 2, s.scaled.height + 2, kFrame);
    for (int py = 0; py < s.scaled.height; ++py)
      for (int px = 0; px < s.scaled.width; ++px) {
        const uint8_t *p = PixelAt(s.scaled, px, py);
        Fill(*out, left + px, top + py, 1, 1, kBackground);
        BlendPixel(*out, left + px, top + py, p[0], p[1], p[2], p[3] / 255.f);
      }
    const std::string &caption = entries[i].caption;
    TextBox box{s.x, s.y + kSheetImageHeight + kCaptionGap, s.width, kCaptionHeight, kBackground, "Arial"};
    if (!DrawTextBox(*out, box, caption, std::vector<Colour>(caption.size(), kCaption), error)) return false;
  }
  return true;
}

bool ReadPng(const std::string &path, Image *out, std::string *error) {
  // Checked first: opening a FIFO to read would wait for a writer.
  const std::string why = WhyUnreadable(path);
  if (!why.empty()) {
    *error = path + ": " + why;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() > (1u << 30)) {
    *error = path + ": empty or too large";
    return false;
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    *error = path + ": not a PNG (" + stbi_failure_reason() + ")";
    return false;
  }
  if (width <= 0 || height <= 0 || width > kMaxInputSide || height > kMaxInputSide) {
    *error = path + ": " + std::to_string(width) + "x" + std::to_string(height) + " is too large";
    return false;
  }
  unsigned char *pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (!pixels) {
    *error = path + ": " + stbi_failure_reason();
    return false;
  }
  out->width = width;
  out->height = height;
  out->rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

bool MakeContactSheet(const std::vector<std::string> &inputs, const std::string &output, std::string *error) {
  std::vector<SheetEntry> entries;
  for (const std::string &path : inputs) {
    SheetEntry e;
    if (!ReadPng(path, &e.image, error)) return false;
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // States that look the same (a switch whose picture does not change) are
    // one picture with every name it has, not copies that look like a fault.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const SheetEntry &seen) {
      return seen.image.width == e.image.width && seen.image.height == e.image.height &&
             seen.image.rgba == e.image.rgba;
    });
    if (same != entries.end()) {
      same->caption += " = " + name;
      continue;
    }
    e.caption = name;
    entries.push_back(std::move(e));
  }
  Image sheet;
  return BuildContactSheet(entries, &sheet, error) && WritePng(sheet, output, error);
}

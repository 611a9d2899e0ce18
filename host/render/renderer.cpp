/* renderer.cpp - walks the element tree and draws each kind of element. */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "declaration_bounds.h"
#include "needle_raster.h"
#include "panel.h"
#include "text_raster.h"

namespace {

// The host walks a declaration no further than declaration_bounds.h says;
// neither does the renderer.
/* A canvas side longer than this is a declaration gone wrong. */
const int64_t kMaxCanvasSide = 8192;
/* kImageSeeThroughBlack: palette entry 0 of an image, a string's black
 * box. Needles are always drawn so. */
const uint32_t kSeeThroughBlack = kImageSeeThroughBlack;

class Renderer {
 public:
  Renderer(const HostedGauge &host, Image &canvas) : host_(host), canvas_(canvas) {
    known_.insert(host.elements().begin(), host.elements().end());
    const std::vector<StringElement *> strings = host.Strings();
    for (size_t i = 0; i < strings.size(); ++i) stringIndex_[&strings[i]->head] = i;
  }

  bool Draw(const GaugeElement *element, int depth, std::string *error) {
    // Only elements the host itself walked and checked are drawn.
    if (depth > kMaxTreeDepth || !known_.count(element)) return true;
    if (element->imageFlags & kHiddenBit) return true;
    bool ok = DrawOne(element, error);
    if (element->children) {
      for (int i = 0; i < kMaxListEntries && element->children[i]; ++i)
        ok = Draw(element->children[i], depth + 1, error) && ok;
    }
    return ok;
  }

 private:
  bool DrawOne(const GaugeElement *element, std::string *error) {
    switch (element->kind) {
      case kStaticImageKind:
      case kIconKind:
        // Every icon of these gauges has one picture, whatever its state value.
        if (const Bitmap *bitmap = host_.BitmapOf(element))
          Blit(*bitmap, element->x, element->y, (element->imageFlags & kSeeThroughBlack) != 0);
        return true;
      case kNeedleKind: DrawNeedle(reinterpret_cast<const NeedleElement *>(element)); return true;
      case kStringKind: return DrawString(reinterpret_cast<const StringElement *>(element), error);
      default: return true;
    }
  }

  void Blit(const Bitmap &bitmap, int32_t left, int32_t top, bool seeThroughBlack) {
    for (int y = 0; y < bitmap.height; ++y) {
      const int64_t cy = int64_t(top) + y;
      if (cy < 0 || cy >= canvas_.height) continue;
      for (int x = 0; x < bitmap.width; ++x) {
        const int64_t cx = int64_t(left) + x;
        if (cx < 0 || cx >= canvas_.width) continue;
        if (seeThroughBlack && bitmap.At(x, y) == 0) continue;
        const Rgb &colour = bitmap.palette[bitmap.At(x, y)];
        uint8_t *p = PixelAt(canvas_, static_cast<int>(cx), static_cast<int>(cy));
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = 255;
      }
    }
  }

  void DrawNeedle(const NeedleElement *needle) {
    const Bitmap *bitmap = host_.BitmapOf(&needle->head);
    if (!bitmap) return;
    const GaugeElement &head = needle->head;
    // Before the first update the needle rests at the low end of its scale.
    const std::optional<double> value = host_.LastValue(&head);
    const std::optional<double> target =
        NeedleAngle(needle->scale, needle->scaleCount, head.x, head.y, value.value_or(-HUGE_VAL));
    if (!target) return;  // no usable scale table: the host has reported it
    // The bitmap's own direction, from its pivot toward its axis point.
    const double dx = double(needle->axisX) - head.offsetX, dy = double(needle->axisY) - head.offsetY;
    const double drawn = dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx);
    DrawTurnedBitmap(canvas_, *bitmap, head.x, head.y, head.offsetX, head.offsetY, *target - drawn);
  }

  bool DrawString(const StringElement *s, std::string *error) {
    auto index = stringIndex_.find(&s->head);
    std::string text = index == stringIndex_.end() ? std::string() : host_.Text(index->second);
    if (s->textLength >= 0 && text.size() > static_cast<size_t>(s->textLength)) text.resize(s->textLength);

    std::vector<Colour> colours(text.size(), FromColourRef(s->textColour));
    const int32_t selector = host_.panel().highlightSelector();
    if (s->highlights && selector != -1) {
      const Colour highlight = FromColourRef(s->highlightColour);
      for (int i = 0; i < kMaxListEntries && s->highlights[i].selector != 0; ++i) {
        const HighlightEntry &entry = s->highlights[i];
        if (entry.selector != selector) continue;
        const int64_t first = std::max<int64_t>(entry.first, 0);
        const int64_t last = std::min<int64_t>(entry.last, int64_t(colours.size()) - 1);
        for (int64_t c = first; c <= last; ++c) colours[static_cast<size_t>(c)] = highlight;
      }
    }

    TextBox box{s->head.x,
                s->head.y,
                s->boxWidth,
                s->boxHeight,
                FromColourRef(s->backgroundColour),
                std::string(s->fontFace, strnlen(s->fontFace, sizeof s->fontFace))};
    // The host reads drawing option 0x2 as "black is see-through", as it does
    // around a needle: such a string is drawn over its dial without a box.
    box.fillBackground = (s->head.imageFlags & kSeeThroughBlack) == 0;
    return DrawTextBox(canvas_, box, text, colours, error);
  }

  const HostedGauge &host_;
  Image &canvas_;
  std::set<const GaugeElement *> known_;
  std::map<const GaugeElement *, size_t> stringIndex_;
};

/* Walks the tree as Renderer::Draw does and writes down what each drawn
 * element's picture depends on. Kept beside the Renderer so that the two
 * read the same fields: a field drawn but not keyed would leave a stale
 * picture. */
class KeyWriter {
 public:
  KeyWriter(const HostedGauge &host, std::vector<uint8_t> &key) : host_(host), key_(key) { strings_ = host.Strings(); }

  void Walk(const GaugeElement *element, int depth) {
    if (depth > kMaxTreeDepth || !Known(element)) {
      Put(uint8_t{0});
      return;
    }
    Put(element);
    Put(element->imageFlags);
    if (element->imageFlags & kHiddenBit) return;
    Put(element->kind);
    Put(element->x);
    Put(element->y);
    Put(host_.BitmapOf(element));
    switch (element->kind) {
      case kNeedleKind: PutNeedle(reinterpret_cast<const NeedleElement *>(element)); break;
      case kStringKind: PutString(reinterpret_cast<const StringElement *>(element)); break;
      default: break;
    }
    if (element->children) {
      for (int i = 0; i < kMaxListEntries && element->children[i]; ++i) Walk(element->children[i], depth + 1);
    }
    Put(uint8_t{0xFF});  // end of children, so that a moved child changes the key
  }

 private:
  bool Known(const GaugeElement *element) const {
    const std::vector<GaugeElement *> &all = host_.elements();
    return std::find(all.begin(), all.end(), element) != all.end();
  }

  void PutNeedle(const NeedleElement *needle) {
    const std::optional<double> value = host_.LastValue(&needle->head);
    Put(value.has_value());
    Put(value.value_or(0.0));
    Put(needle->head.offsetX);
    Put(needle->head.offsetY);
    Put(needle->axisX);
    Put(needle->axisY);
    Put(needle->scale);
    Put(needle->scaleCount);
    // NeedleAngle reads no table longer than the host allows, nor one of these.
    if (needle->scale && needle->scaleCount >= 1 && needle->scaleCount <= kMaxListEntries)
      PutBytes(needle->scale, sizeof(NonlinearityPoint) * static_cast<size_t>(needle->scaleCount));
  }

  void PutString(const StringElement *s) {
    const auto found = std::find(strings_.begin(), strings_.end(), s);
    const std::string text =
        found == strings_.end() ? std::string() : host_.Text(static_cast<size_t>(found - strings_.begin()));
    Put(text.size());
    PutBytes(text.data(), text.size());
    Put(s->textLength);
    Put(s->boxWidth);
    Put(s->boxHeight);
    Put(s->textColour);
    Put(s->backgroundColour);
    Put(s->highlightColour);
    PutBytes(s->fontFace, sizeof s->fontFace);
    Put(host_.panel().highlightSelector());
    Put(s->highlights);
    if (s->highlights) {
      for (int i = 0; i < kMaxListEntries && s->highlights[i].selector != 0; ++i)
        PutBytes(&s->highlights[i], sizeof s->highlights[i]);
    }
  }

  template <typename T>
  void Put(const T &value) {
    PutBytes(&value, sizeof value);
  }
  void PutBytes(const void *data, size_t size) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    key_.insert(key_.end(), bytes, bytes + size);
  }

  const HostedGauge &host_;
  std::vector<uint8_t> &key_;
  std::vector<StringElement *> strings_;
};

}  // namespace

bool RenderGauge(const HostedGauge &host, Image *out, std::string *error) {
  const GaugeElement *root = host.root();
  if (!root) {
    *error = "no gauge is loaded";
    return false;
  }
  const Bitmap *background = host.BitmapOf(root);
  if (!background) {
    *error = "the gauge's background is not installed";
    return false;
  }
  const int64_t width = int64_t(root->x) + background->width;
  const int64_t height = int64_t(root->y) + background->height;
  if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) {
    *error = "the gauge's root lies outside any sensible canvas";
    return false;
  }
  Image canvas;
  canvas.width = static_cast<int>(width);
  canvas.height = static_cast<int>(height);
  canvas.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 3; i < canvas.rgba.size(); i += 4) canvas.rgba[i] = 255;

  Renderer renderer(host, canvas);
  if (!renderer.Draw(root, 0, error)) return false;
  *out = std::move(canvas);
  return true;
}

bool RenderToPng(const HostedGauge &host, const std::string &path, std::string *error) {
  Image image;
  return RenderGauge(host, &image, error) && WritePng(image, path, error);
}

void AppendPictureKey(const HostedGauge &host, std::vector<uint8_t> *key) {
  const GaugeElement *root = host.root();
  key->push_back(root != nullptr);
  if (!root) return;
  // The canvas's size.
  const Bitmap *background = host.BitmapOf(root);
  const int32_t frame[4] = {root->x, root->y, background ? background->width : 0, background ? background->height : 0};
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(frame);
  key->insert(key->end(), bytes, bytes + sizeof frame);
  KeyWriter(host, *key).Walk(root, 0);
}

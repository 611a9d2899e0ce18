// canvas.h - a small floating-point RGBA raster with anti-aliased shape
// filling, on which every gauge picture is painted before it is reduced to
// 256 colours.
#pragma once

#include <functional>
#include <vector>

// Colour channels 0..255 (floats, so shading adds up without banding).
struct Colour {
  float r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, float t);  // t 0 gives a, 1 gives b
Colour Scale(Colour c, float k);
Colour Grey(float v);

// A region as a signed distance in pixels (negative inside) with a bounding
// box, so filling visits only the pixels that may be covered. Pixel (x, y)
// covers the square x..x+1, y..y+1; its centre is (x + 0.5, y + 0.5).
struct Shape {
  std::function<float(float, float)> distance;
  float x0, y0, x1, y1;
};

Shape Circle(float cx, float cy, float r);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Rect(float x0, float y0, float x1, float y1);
// A straight stroke of the given width with square (butt) ends.
Shape Bar(float x0, float y0, float x1, float y1, float width);
// A straight stroke with round ends.
Shape Capsule(float x0, float y0, float x1, float y1, float width);
struct Point {
  float x, y;
};
Shape Polygon(std::vector<Point> points);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape a, float by);  // negative shrinks
Shape Move(Shape a, float dx, float dy);

using Paint = std::function<Colour(float x, float y)>;
Paint Solid(Colour c);
// Linear blend from `from` at (x0, y0) to `to` at (x1, y1).
Paint Gradient(float x0, float y0, Colour from, float x1, float y1, Colour to);

class Canvas {
 public:
  Canvas(int width, int height);                 // fully transparent
  Canvas(int width, int height, Colour opaque);  // filled

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Covers a pixel by `coverage` (0..1) of colour c, source-over.
  void Blend(int x, int y, Colour c, float coverage);
  void Fill(const Shape &shape, const Paint &paint, float opacity = 1);
  void Fill(const Shape &shape, Colour c, float opacity = 1) { Fill(shape, Solid(c), opacity); }

  // Premultiplied values: the picture as it looks over black.
  Colour Over(int x, int y) const;
  float Alpha(int x, int y) const;
  void Set(int x, int y, Colour c, float alpha = 1);

  // Area-averaged reduction (or enlargement) to another size.
  Canvas Resized(int width, int height) const;
  // Copies `from` onto this canvas with its top left corner at (x, y).
  void Draw(const Canvas &from, int x, int y);

 private:
  struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied
  };
  int width_, height_;
  std::vector<Pixel> pixels_;
};

// Deterministic noise in 0..1 for texture: the same call gives the same
// picture on every machine, so regenerated bitmaps do not churn in git.
float Hash(int x, int y, int seed);

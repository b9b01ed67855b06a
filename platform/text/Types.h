/*
 * Value types for points, sizes and rectangles whose right and bottom edges lie outside the area,
 * so Width and Height are plain differences and PtInRect accepts a point on Left or Top but not on
 * Right or Bottom. The free helpers build, move, grow, intersect and unite rectangles.
 * IntersectRect and UnionRect treat a rectangle without positive width and height as empty.
 */
#pragma once
// Points, sizes and rectangles as the class library has them (right and bottom exclusive).
#include <algorithm>

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
// Bounds(10, 20, 30, 5) gives Left 10, Top 20, Right 40, Bottom 25.
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }
inline bool PtInRect(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
inline bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
inline void OffsetRect(TRect& r, int dx, int dy) { r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy; }
inline void InflateRect(TRect& r, int dx, int dy) { r.Left -= dx; r.Right += dx; r.Top -= dy; r.Bottom += dy; }
// False (and an empty result) when the rectangles do not overlap.
inline bool IntersectRect(TRect& out, const TRect& a, const TRect& b) {
  out = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom)};
  if (IsRectEmpty(out)) { out = TRect{}; return false; }
  return true;
}
inline bool UnionRect(TRect& out, const TRect& a, const TRect& b) {
  // An empty side adds nothing: the other rectangle is the result, and the return value is false
  // only when both are empty.
  if (IsRectEmpty(a)) { out = b; return !IsRectEmpty(b); }
  if (IsRectEmpty(b)) { out = a; return true; }
  out = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom)};
  return true;
}

#pragma once
// The print object "V": a square polar bubble chart. Every column of a small table is a spoke,
// every row a ring (the first row innermost), every cell a circle on its spoke sized by its
// value; below the circle a legend band with each row's name, sum and share, and three
// sample circles for the scale.
//
// Block: "°V<size>,..." (side in per cent of the text width), a header "title|col1|col2|...",
// then one line per row "name|v1|v2|...".
#include <cstdint>
#include <vector>

#include "platform/text/AnsiText.h"
#include "printing/druck_objects_.h"

struct tBubbleData {
  int64_t Size = 0;                       // per cent of the text width
  std::vector<AnsiString> Header;         // cell 0 (legend title) and the n column labels
  std::vector<AnsiString> RowNames;       // r rows
  std::vector<std::vector<int32_t>> Values;  // [column][row]
  int Rows = 0, Cols = 0;
  int32_t Max = 1;  // largest value, at least 1
  bool HasHeader = false;
};

// Parses a block as handed over by the registry.
tBubbleData ParseBubbleBlock(const std::vector<AnsiString>& lines);

// Geometry of one chart (0.1 mm).
struct tBubbleGeometry {
  int L = 0, Y = 0, s = 0, cx = 0, cy = 0, R = 0;
};

// Callback of "V": draws the chart and its legend and sets y below it; the same y in both
// passes.
void DrawBubbleChart(tDruckObjectParams& params);
// The legend band, run by DrawBubbleChart after the bubbles.
void DrawBubbleLegend(TmyCanvas& c, const tBubbleData& d, const tBubbleGeometry& g);

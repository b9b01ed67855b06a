/*
 * Holds the table of paper types, indexed by TPaperType, each entry with a name, printer id,
 * width, height and unit. It maps between type, printer id and size. Size lookups compare short
 * side with short side and long with long, so orientation does not matter, and they convert
 * through ConvertUnits with kScreenPixelsPerInch. The last entry, pCustom, is the result for any
 * unmatched id or size and has no size.
 */
#include "printing/druck_paper_.h"

#include <algorithm>

namespace {

constexpr TUnits M = mmLoMetric, I = mmHiEnglish;

// Entries must stay in TPaperType order, because the table is indexed by the enum. The ids do not
// follow the index throughout, so a lookup by id searches the table.
const TPaperSizeInfo kPapers[kPaperTypeCount] = {
    {"Letter", 1, 8500, 11000, I},  {"", 2, 8500, 11000, I},      {"", 3, 11000, 17000, I},
    {"", 4, 17000, 11000, I},       {"", 5, 8500, 14000, I},      {"", 6, 5500, 8500, I},
    {"", 7, 7250, 10500, I},        {"A3", 8, 2970, 4200, M},     {"A4", 9, 2100, 2970, M},
    {"", 10, 2100, 2970, M},        {"A5", 11, 1480, 2100, M},    {"B4", 12, 2500, 3540, M},
    {"B5", 13, 1820, 2570, M},      {"", 14, 8500, 13000, I},     {"", 15, 2150, 2750, M},
    {"", 16, 10000, 14000, I},      {"", 17, 11000, 17000, I},    {"", 18, 8500, 11000, I},
    {"", 19, 3875, 8875, I},        {"", 20, 4125, 9500, I},      {"", 21, 4500, 10375, I},
    {"", 22, 4750, 11000, I},       {"", 23, 5000, 11500, I},     {"", 24, 17000, 22000, I},
    {"", 25, 22000, 34000, I},      {"", 26, 34000, 44000, I},    {"", 27, 1100, 2200, M},
    {"", 28, 1620, 2290, M},        {"", 29, 3240, 4580, M},      {"", 30, 2290, 3240, M},
    {"", 31, 1140, 1620, M},        {"", 32, 1140, 2290, M},      {"", 33, 2500, 3530, M},
    {"", 34, 1760, 2500, M},        {"", 35, 1760, 1250, M},      {"", 36, 1100, 2300, M},
    {"", 37, 3875, 7500, I},        {"", 38, 3625, 6500, I},      {"", 39, 14875, 11000, I},
    {"", 40, 8500, 12000, I},       {"", 41, 8500, 13000, I},     {"", 42, 2500, 3530, M},
    {"", 43, 1000, 1480, M},        {"", 44, 9000, 11000, I},     {"", 45, 10000, 11000, I},
    {"", 46, 15000, 11000, I},      {"", 47, 2200, 2200, M},      {"", 50, 9500, 12000, I},
    {"", 51, 9500, 15000, I},       {"", 52, 11690, 18000, I},    {"", 53, 9270, 12690, I},
    {"", 54, 8500, 11000, I},       {"", 55, 2100, 2970, M},      {"", 56, 9500, 12000, I},
    {"", 57, 2270, 3560, M},        {"", 58, 3050, 4870, M},      {"", 59, 8500, 12690, I},
    {"A4 plus", 60, 2100, 3300, M}, {"", 61, 1480, 2100, M},      {"", 62, 1820, 2570, M},
    {"A3 extra", 63, 3220, 4450, M}, {"A5 extra", 64, 1740, 2350, M},
    {"B5 extra", 65, 2010, 2760, M}, {"A2", 66, 4200, 5940, M},   {"", 67, 2970, 4200, M},
    {"", 68, 3220, 4450, M},        {"Benutzer", 256, 0, 0, M},
};

}  // namespace

const TPaperSizeInfo& PaperSizeInfo(TPaperType t) {
  // A value past the end is held at the last entry, pCustom.
  return kPapers[std::min<int>(t, kPaperTypeCount - 1)];
}

TPaperType PaperTypeOfId(int id) {
  // The loop stops before pCustom, so its id is never matched, and every unknown id gives pCustom.
  for (int t = 0; t < int(pCustom); ++t)
    if (kPapers[t].ID == id) return TPaperType(t);
  return pCustom;
}

TPaperType PaperTypeOfSize(int width, int height, TUnits units) {
  // Both sizes are sorted into short and long sides, so a landscape size matches a portrait entry.
  // Matching needs exact equality after conversion. Entries of equal size (pA4 and pA4Small,
  // pLetter and pLetterSmall) always resolve to the earlier one.
  const int s = std::min(width, height), l = std::max(width, height);
  for (int t = 0; t < int(pCustom); ++t) {
    const TPaperSizeInfo& p = kPapers[t];
    const int w = ConvertUnits(s, kScreenPixelsPerInch, units, p.Units);
    const int h = ConvertUnits(l, kScreenPixelsPerInch, units, p.Units);
    if (w == std::min(p.Width, p.Height) && h == std::max(p.Width, p.Height)) return TPaperType(t);
  }
  return pCustom;
}

bool PaperSizeIn(TPaperType t, TUnits units, TPrinterOrientation o, int& width, int& height) {
  // pCustom has no size, so width and height are left untouched.
  if (t >= pCustom) return false;
  const TPaperSizeInfo& p = kPapers[t];
  int w = ConvertUnits(p.Width, kScreenPixelsPerInch, p.Units, units);
  int h = ConvertUnits(p.Height, kScreenPixelsPerInch, p.Units, units);
  const int s = std::min(w, h), l = std::max(w, h);
  width = o == poLandscape ? l : s;
  height = o == poLandscape ? s : l;
  return true;
}

TPaperType PaperTypeOf(const TPrintPreview& pp) {
  return PaperTypeOfSize(pp.PaperWidth(), pp.PaperHeight(), pp.Units());
}

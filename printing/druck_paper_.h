#pragma once
// The paper table: every paper type of the preview with its printer paper id and its size in
// the paper's own unit (0.1 mm or 0.001 inch), portrait unless the paper is wider than high.
#include <cstdint>

#include "printing/druck_preview_.h"

enum TPaperType : uint8_t {
  pLetter, pLetterSmall, pTabloid, pLedger, pLegal, pStatement, pExecutive, pA3, pA4, pA4Small,
  pA5, pB4, pB5, pFolio, pQuatro, p10x14, p11x17, pNote, pEnv9, pEnv10, pEnv11, pEnv12, pEnv14,
  pCSheet, pDSheet, pESheet, pEnvDL, pEnvC5, pEnvC3, pEnvC4, pEnvC6, pEnvC65, pEnvB4, pEnvB5,
  pEnvB6, pEnvItaly, pEnvMonarch, pEnvPersonal, pFanfoldUSStd, pFanfoldGermanStd,
  pFanfoldGermanLegal, pB4ISO, pJapanesePostcard, p9x11, p10x11, p15x11, pEnvInvite,
  pLetterExtra, pLegalExtra, TabloidExtra, pA4Extra, pLetterTransverse, pA4Transverse,
  pLetterExtraTransverse, pAPlus, pBPlus, pLetterPlus, pA4Plus, pA5Transverse, pB5Transverse,
  pA3Extra, pA5Extra, pB5Extra, pA2, pA3Transverse, pA3ExtraTransverse, pCustom,
};
constexpr int kPaperTypeCount = int(pCustom) + 1;

struct TPaperSizeInfo {
  const char* Name;  // ASCII
  int16_t ID;        // printer paper id
  int Width, Height;
  TUnits Units;      // mmLoMetric or mmHiEnglish
};

const TPaperSizeInfo& PaperSizeInfo(TPaperType t);
// The paper with that printer id; pCustom when none has it.
TPaperType PaperTypeOfId(int id);
// The first paper whose size equals width x height (in units, either order); pCustom when none.
TPaperType PaperTypeOfSize(int width, int height, TUnits units);
// The size of a paper in units, exchanged for landscape; false for pCustom.
bool PaperSizeIn(TPaperType t, TUnits units, TPrinterOrientation o, int& width, int& height);
// The paper of a preview as its size gives it.
TPaperType PaperTypeOf(const TPrintPreview& pp);

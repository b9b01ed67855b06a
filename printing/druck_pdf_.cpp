/*
 * Writes the preview's pages into a PDF through the TPdfTarget interface. SaveAsPDFTo sets the
 * document information, then gives each page a paper code, orientation and size before its
 * recorded bytes. SaveAsPDF runs it on a real PDF document and turns a failure into an error text.
 * The remaining functions work out file names: the one for a mail attachment, the one a save
 * dialog's choice is saved under, and where that dialog starts.
 */
#include "printing/druck_pdf_.h"

#include <algorithm>

#include "platform/gui/Metafile.h"
#include "platform/gui/Pdf.h"
#include "services/Utili2_files.h"
#include "services/Utili2_text.h"

// Types not listed give 0.
int PdfPaperCode(TPaperType t) {
  switch (t) {
    case pLetter: return 1;
    case pA4: return 2;
    case pA3: return 3;
    case pLegal: return 4;
    case pB5: return 5;
    case pEnvC5: return 6;
    case pB4: return 8;
    case pA5: return 9;
    case pFolio: return 10;
    case pExecutive: return 11;
    case pEnvB4: return 12;
    case pEnvB5: return 13;
    case pEnvC6: return 14;
    case pEnvDL: return 15;
    case pEnvMonarch: return 16;
    case pEnv9: return 17;
    case pEnv10: return 18;
    case pEnv11: return 19;
    default: return 0;
  }
}

bool CanSaveAsPDF(const TPrintPreview&) { return true; }

bool SaveAsPDFTo(TPrintPreview& pp, TPdfTarget& target, const WideString& fileName, const std::vector<int>* pages) {
  target.BeginDoc(fileName);
  target.SetDocumentInfo(pdfInfoProducer, WideToAnsi(pp.info_Producer));
  target.SetDocumentInfo(pdfInfoCreator, WideToAnsi(pp.info_Creator));
  target.SetDocumentInfo(pdfInfoAuthor, WideToAnsi(pp.info_Author));
  target.SetDocumentInfo(pdfInfoSubject, WideToAnsi(pp.info_Subject));
  target.SetDocumentInfo(pdfInfoTitle, WideToAnsi(pp.info_Title));
  bool pagesOk = true;
  try {
    // Each page has its own paper and orientation (a job may turn single pages); a page
    // without a size of its own takes the preview's.
    const int code = PdfPaperCode(PaperTypeOf(pp));
    const int orientation = pp.Orientation() == poLandscape ? 1 : 0;
    const int w = ConvertUnits(pp.PaperWidth(), kScreenPixelsPerInch, pp.Units(), mmHiMetric);
    const int h = ConvertUnits(pp.PaperHeight(), kScreenPixelsPerInch, pp.Units(), mmHiMetric);
    std::string bytes;  // reused for every page
    std::vector<int> all;
    // Without a list, every page from 1 to GetTotalPages is written in order.
    if (!pages) {
      for (int i = 1; i <= pp.GetTotalPages(); ++i) all.push_back(i);
      pages = &all;
    }
    bool first = true;
    for (const int i : *pages) {
      bytes.clear();
      TMetafile* page = pp.GetPage(i);
      int pc = code, po = orientation, pw = w, ph = h;
      // A page with a size of its own uses it: wider than high means landscape. The paper code is
      // looked up from the short and the long side, so 297 by 210 finds the same type as 210 by
      // 297.
      if (page && page->Width() > 0 && page->Height() > 0) {
        pw = page->MMWidth();
        ph = page->MMHeight();
        po = pw > ph ? 1 : 0;
        pc = PdfPaperCode(PaperTypeOfSize(std::min(pw, ph), std::max(pw, ph), mmHiMetric));
      }
      // A missing page still gets a page in the document, with empty bytes.
      if (page) bytes = page->SaveToBytes();
      // NewPage comes before every page except the first.
      if (!first) target.NewPage();
      first = false;
      target.SetPage(pc, po, pw, ph);
      // A page that fails makes the result false, but the remaining pages are still written.
      if (!target.PrintPageM(bytes.data(), int(bytes.size()))) pagesOk = false;
    }
  } catch (...) {
    // On an exception the document is ended before the exception goes on.
    target.EndDoc();
    throw;
  }
  const bool ended = target.EndDoc();
  return ended && pagesOk;
}

namespace {

class TPdfDocumentTarget : public TPdfTarget {
 public:
  void BeginDoc(const WideString& f) override { doc.BeginDoc(f); }
  void SetDocumentInfo(int i, const AnsiString& t) override { doc.SetDocumentInfo(i, t); }
  void NewPage() override { doc.NewPage(); }
  void SetPage(int c, int o, int w, int h) override { doc.SetPage(c, o, w, h); }
  bool PrintPageM(const void* d, int n) override { return doc.PrintPageM(d, n); }
  bool EndDoc() override { return doc.EndDoc(); }
  TPdfDocument doc;
};

}  // namespace

bool SaveAsPDF(TPrintPreview& pp, const WideString& fileName, AnsiString* error, const std::vector<int>* pages) {
  TPdfDocumentTarget t;
  bool ok = false;
  try {
    ok = SaveAsPDFTo(pp, t, fileName, pages);
  } catch (const std::exception& e) {
    // The exception's UTF-8 text is converted for the caller.
    if (error) *error = Utf8ToAnsi(e.what());
    return false;
  }
  // A failure without an exception reports the writer's last error.
  if (!ok && error) *error = t.doc.LastError();
  return ok;
}

AnsiString MailPdfName(const AnsiString& subject) {
  const AnsiString s = TrimStr(subject);
  // A subject made only of blanks counts as empty.
  if (s.empty()) return "brief.pdf";
  return WideToAnsi(CleanFileName(AnsiToWide(s), u"-")) + ".pdf";
}

AnsiString PdfSaveName(const AnsiString& chosen) {
  AnsiString s = TrimStr(chosen);
  // "report." becomes "report.pdf", not "report..pdf".
  if (!s.empty() && s.back() == '.') s += "pdf";
  return s;
}

WideString PdfSaveName(const WideString& chosen) {
  WideString s = TrimW(chosen);
  if (!s.empty() && s.back() == u'.') s += u"pdf";
  return s;
}

AnsiString PdfDialogStart(const AnsiString& lastName, const AnsiString& personalDir) {
  // Goes through the wide-string version.
  return WideToAnsi(PdfDialogStart(AnsiToWide(lastName), AnsiToWide(personalDir)));
}

WideString PdfDialogStart(const WideString& lastName, const WideString& personalDir) {
  if (lastName.empty()) return personalDir;
  if (lastName.size() >= 4 && UpperStr(WideToAnsi(lastName.substr(lastName.size() - 4))) == ".PDF")
    return lastName;
  const size_t slash = lastName.find_last_of(u"\\:");
  return slash == WideString::npos ? WideString() : lastName.substr(0, slash + 1);
}

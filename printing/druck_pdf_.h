#pragma once
// Saving the preview's pages as a PDF file, and the PDF for mail.
#include <vector>

#include "platform/text/AnsiText.h"
#include "printing/druck_paper_.h"
#include "printing/druck_preview_.h"

class TPdfDocument;

// Paper code of the PDF writer for a paper type; 0 for types without one.
int PdfPaperCode(TPaperType t);

// The PDF operations are built in: always true.
bool CanSaveAsPDF(const TPrintPreview& pp);
// Writes every page of the preview, or the pages listed (1-based, in their order, repeats
// allowed), into fileName (Windows form): document information, then per page its paper and
// its recording. True when the file was written. A failure leaves no new file; its German
// reason is in error when given.
bool SaveAsPDF(TPrintPreview& pp, const WideString& fileName, AnsiString* error = nullptr,
               const std::vector<int>* pages = nullptr);
inline bool SaveAsPDF(TPrintPreview& pp, const AnsiString& fileName, AnsiString* error = nullptr) {
  return SaveAsPDF(pp, AnsiToWide(fileName), error);
}
// The same onto a document supplied by the caller (tests watch the calls).
class TPdfTarget {
 public:
  virtual ~TPdfTarget() = default;
  virtual void BeginDoc(const WideString& fileName) = 0;
  virtual void SetDocumentInfo(int index, const AnsiString& text) = 0;
  virtual void NewPage() = 0;
  virtual void SetPage(int paperCode, int orientation, int width, int height) = 0;
  virtual bool PrintPageM(const void* data, int size) = 0;
  virtual bool EndDoc() = 0;
};
bool SaveAsPDFTo(TPrintPreview& pp, TPdfTarget& target, const WideString& fileName,
                 const std::vector<int>* pages = nullptr);

// Name of the PDF that goes with a mail: the subject with characters that file names forbid
// made "-", plus ".pdf"; "brief.pdf" without a subject.
AnsiString MailPdfName(const AnsiString& subject);
// The name a save dialog's choice is saved under: trimmed, ".pdf" added to a name ending in ".".
AnsiString PdfSaveName(const AnsiString& chosen);
WideString PdfSaveName(const WideString& chosen);
// The folder or file a save dialog starts at: an empty name gives personalDir, a name not
// ending in ".PDF" its folder.
AnsiString PdfDialogStart(const AnsiString& lastName, const AnsiString& personalDir);
WideString PdfDialogStart(const WideString& lastName, const WideString& personalDir);

#pragma once
// PDF files from page recordings. One document at a time is driven through six operations:
// BeginDoc, SetDocumentInfo, NewPage, SetPage, PrintPageM, EndDoc. Pages arrive as the byte
// form of a TMetafile together with the paper (code, orientation, size in 0.01 mm) and are
// played into the PDF, texts as text with embedded font subsets. EndDoc writes the file beside
// its final name, checks every write, the sync and the rename, and renames it into place, so a
// failed save (a full disk included) reports false and leaves an older file untouched.
#include <memory>
#include <string>

#include "platform/text/AnsiText.h"

// Indexes of SetDocumentInfo.
enum TPdfInfoIndex : int {
  pdfInfoProducer = 0,
  pdfInfoAuthor = 1,
  pdfInfoCreator = 2,
  pdfInfoSubject = 3,
  pdfInfoTitle = 4,
};

class TPdfDocument {
 public:
  TPdfDocument();
  ~TPdfDocument();  // an open document is dropped, its file not written
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // fileName: Windows form, 1252. A document still open is dropped first.
  void BeginDoc(const AnsiString& fileName);
  void BeginDoc(const WideString& fileName);
  // index: TPdfInfoIndex; other indexes are ignored.
  void SetDocumentInfo(int index, const AnsiString& text);
  // The next PrintPageM starts a new page.
  void NewPage();
  // Paper of the current or next page: code (0 for a size of its own), orientation (0
  // portrait, 1 landscape), width and height in 0.01 mm as laid out for the orientation.
  void SetPage(int paperCode, int orientation, int width, int height);
  // Draws one page recording (its byte form) onto the page. The bytes are not kept.
  // False (and the document marked failed) for data that is not a recording.
  bool PrintPageM(const void* data, int size);
  // Finishes the file. True when the file was written; false when anything failed, in which
  // case no file is left behind under the name. A document without pages gets one blank page.
  bool EndDoc();

  bool Active() const;
  int PageCount() const;
  // German reason of the last failure, empty when none.
  const AnsiString& LastError() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

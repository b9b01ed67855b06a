// A print job built from catalogue data that strangers wrote: the interpreter and the layout
// onto recording pages (nothing is drawn).
#include <memory>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "controls/tool_canvas_.h"
#include "printing/Druckerform_job.h"

namespace {

// Takes the job's info and plain messages and its beeps, and shows or sounds none of them.
class QuietNotices : public TDruckNotices {
 public:
  void Info(const WideString&) override {}
  void Plain(const WideString&) override {}
  void Beep() override {}
};

// Keeps one canvas per page at 254 pixels per inch. BeginDoc and ClearPages start over with a
// single page, so PageCanvas always has a last surface to return. Past 2000 surfaces NewPage adds
// none, and later pages draw on the last one.
class RecordingPages : public TDruckPages {
 public:
  void BeginDoc() override { Clear(); }
  void NewPage() override {
    if (surfaces_.size() < 2000) Add();
  }
  void ClearPages() override { Clear(); }
  TmyCanvas* PageCanvas() override { return surfaces_.back().get(); }
  void SetOrientation(bool landscape) override { landscape_ = landscape; }
  // At 254 pixels per inch a millimetre is 10 pixels, so 2100 by 2970 is 210 by 297 mm, turned for
  // landscape.
  int PaperWidth() override { return landscape_ ? 2970 : 2100; }
  int PaperHeight() override { return landscape_ ? 2100 : 2970; }

 private:
  void Clear() {
    surfaces_.clear();
    Add();
  }
  void Add() {
    surfaces_.push_back(std::make_unique<TCanvasOri>(new TCanvas(), true));
    surfaces_.back()->SetPixelsPerInch(254);
  }
  std::vector<std::unique_ptr<TCanvasOri>> surfaces_;
  bool landscape_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  QuietNotices notices;
  RecordingPages pages;
  TDruckJob job;
  job.Notices = &notices;
  job.Kopf1.Footer = "[seite]/[seiten]";
  AnsiString line;
  // Cuts the input into job lines at '\n' and drops every '\r', so "a\r\nb" gives "a" and "b".
  for (size_t i = 0; i < size; ++i) {
    char c = char(data[i]);
    if (c == '\n') {
      job.Lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) job.Lines.push_back(line);
  job.RunScript(pages);
  return 0;
}

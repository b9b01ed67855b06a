/*
 * Converts between the mapping units and keeps the pages of a preview. TMetafileList either stores
 * recorded pages one after another in a stream, a temporary file or memory, with each page's
 * offset and size, or, after SetSource, asks a draw function for pages and keeps the last few it
 * drew. Get loads one stored page at a time into loaded_, and a change to that page is written
 * back by WriteBack, which moves the later pages when the length changes. Adding a page drops a
 * draw source.
 */
#include "printing/druck_preview_.h"

#include <algorithm>

#include "platform/classes/Streams.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/system/Temp.h"

// ---------------------------------------------------------------- units

int UnitsPerInch(TUnits u, int ppi) {
  switch (u) {
    // Pixels depend on the ppi passed in, and values outside the listed units fall back to it as
    // well.
    case mmPixel: return ppi;
    case mmLoMetric: return 254;
    case mmHiMetric: return 2540;
    case mmLoEnglish: return 100;
    case mmHiEnglish: return 1000;
    case mmTWIPS: return 1440;
    case mmPoints: return 72;
  }
  return ppi;
}

int ConvertUnits(int value, int ppi, TUnits from, TUnits to) {
  if (from == to) return value;
  // Exact factors are handled directly; the divisions truncate, so 15 HiMetric become 1 LoMetric.
  if (from == mmLoMetric && to == mmHiMetric) return value * 10;
  if (from == mmHiMetric && to == mmLoMetric) return value / 10;
  if (from == mmLoEnglish && to == mmHiEnglish) return value * 10;
  if (from == mmHiEnglish && to == mmLoEnglish) return value / 10;
  if (from == mmTWIPS && to == mmPoints) return value / 20;
  if (from == mmPoints && to == mmTWIPS) return value * 20;
  // Everything else goes through inches with MulDiv, which rounds: 2100 LoMetric at 96 pixels per
  // inch is 2100 * 96 / 254 = 793.7, giving 794.
  return MulDiv(value, UnitsPerInch(to, ppi), UnitsPerInch(from, ppi));
}

// ---------------------------------------------------------------- page store

TMetafileList::TMetafileList() {
  loaded_.OnChange = [this](TGraphicsObject*) {
    // Loading a page also changes loaded_, and loading_ keeps that load from being written back.
    if (!loading_) WriteBack();
  };
}

TMetafileList::~TMetafileList() {
  loaded_.OnChange = nullptr;
  CloseStream();
}

std::unique_ptr<TStream> TMetafileList::OpenTempFile() {
  // An exclusively created name in the private temp folder; opened by that name only.
  WideString dir = GetTempPathW();
  WideChar buf[MAX_PATH + 1] = {};
  // With 0 as the unique number, GetTempFileNameW creates the file, so the name is taken before
  // the file is opened.
  if (GetTempFileNameW(dir.c_str(), u"PP", 0, buf) == 0) return nullptr;
  WideString win(buf);
  try {
    auto fs = std::make_unique<TFileStream>(WideToAnsi(win), fmOpenReadWrite | fmShareExclusive);
    tempFile_ = HostPathW(win);
    tempWin_ = win;
    return fs;
  } catch (const Exception&) {
    // A file that could not be opened is removed again.
    DeleteFile(win);
    return nullptr;
  }
}

void TMetafileList::EnsureStream() {
  if (stream_) return;
  if (useTempFile_) stream_ = OpenTempFile();
  if (!stream_) {
    // No temporary file: the pages stay in memory rather than getting lost.
    useTempFile_ = false;
    stream_ = std::make_unique<TMemoryStream>();
  }
}

void TMetafileList::CloseStream() {
  stream_.reset();
  if (!tempWin_.empty()) {
    // Closing the stream also deletes its temporary file.
    DeleteFile(tempWin_);
    tempWin_.clear();
    tempFile_.clear();
  }
}

// A draw source keeps nothing in the stream, so the size is then 0.
int64_t TMetafileList::StreamSize() const { return stream_ && !draw_ ? stream_->Size() : 0; }

// Forgets the stored pages and their file; a page source is left as it is.
void TMetafileList::ForgetStoredPages() {
  loading_ = true;
  loaded_.Clear();
  loading_ = false;
  loadedIndex_ = -1;
  offsets_.clear();
  sizes_.clear();
  CloseStream();
}

void TMetafileList::SetSource(int count, std::function<TPoint(int)> size, TPageDraw draw) {
  ForgetStoredPages();
  drawn_.clear();
  sourceCount_ = std::max(0, count);
  sourceSize_ = std::move(size);
  draw_ = std::move(draw);
  if (OnChange) OnChange();
}

void TMetafileList::DropSource() {
  drawn_.clear();
  draw_ = nullptr;
  sourceSize_ = nullptr;
  sourceCount_ = 0;
}

TMetafile* TMetafileList::DrawnPage(int index) {
  // The search runs from the newest entry; a hit moves to the end, so the front holds the page
  // used least recently.
  for (size_t k = drawn_.size(); k-- > 0;) {
    if (drawn_[k].first != index) continue;
    if (k + 1 != drawn_.size()) std::rotate(drawn_.begin() + long(k), drawn_.begin() + long(k) + 1, drawn_.end());
    return drawn_.back().second.get();
  }
  // Asked again while a page is drawn (a repaint under the wait window): none for now, rather
  // than a page drawn half or kept empty.
  if (drawing_) return nullptr;
  auto page = std::make_unique<TMetafile>();
  drawing_ = true;
  try {
    draw_(index, *page);
  } catch (...) {
    // If drawing throws, the flag is reset and nothing is cached.
    drawing_ = false;
    throw;
  }
  drawing_ = false;
  // At kDrawnPagesKept entries the oldest one is dropped.
  if (drawn_.size() >= kDrawnPagesKept) drawn_.erase(drawn_.begin());
  drawn_.emplace_back(index, std::move(page));
  return drawn_.back().second.get();
}

int TMetafileList::Add(const TMetafile& page) {
  // Adding a recorded page switches from a draw source to stored pages.
  if (draw_) DropSource();
  EnsureStream();
  // The new page starts at the current end of the stream.
  int64_t at = stream_->Seek(0, soEnd);
  page.SaveToStream(*stream_);
  offsets_.push_back(at);
  sizes_.push_back(TPoint{page.Width(), page.Height()});
  if (OnChange) OnChange();
  return Count() - 1;
}

TPoint TMetafileList::PageSize(int index) const {
  if (index < 0 || index >= Count()) return TPoint{};
  return draw_ ? sourceSize_(index) : sizes_[size_t(index)];
}

TMetafile* TMetafileList::Get(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  if (draw_) return DrawnPage(index);
  // Only a different page is read. On a failure loadedIndex_ becomes -1, so the next call reads
  // again.
  if (index != loadedIndex_) {
    loading_ = true;
    try {
      stream_->SetPosition(offsets_[size_t(index)]);
      loaded_.LoadFromStream(*stream_);
    } catch (...) {
      loading_ = false;
      loadedIndex_ = -1;
      throw;
    }
    loading_ = false;
    loadedIndex_ = index;
  }
  return &loaded_;
}

void TMetafileList::WriteBack() {
  if (loadedIndex_ < 0 || !stream_) return;
  const size_t i = size_t(loadedIndex_);
  const std::string bytes = loaded_.SaveToBytes();
  const int64_t at = offsets_[i];
  const int64_t end = stream_->Size();
  const bool last = i + 1 == offsets_.size();
  // The old length runs to the next page's offset, or to the end of the stream for the last page.
  const int64_t oldLen = (last ? end : offsets_[i + 1]) - at;
  const int64_t diff = int64_t(bytes.size()) - oldLen;
  // For the second of four pages, at 1000 with 500 bytes and rewritten as 600, diff is 100: the
  // tail from the third page on is read, written after the new bytes, and the last two offsets
  // grow by 100.
  if (diff != 0 && !last) {
    // Only the tail moves.
    std::string tail(size_t(end - offsets_[i + 1]), '\0');
    stream_->SetPosition(offsets_[i + 1]);
    stream_->ReadBuffer(tail.data(), int64_t(tail.size()));
    stream_->SetPosition(at);
    stream_->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream_->WriteBuffer(tail.data(), int64_t(tail.size()));
    for (size_t k = i + 1; k < offsets_.size(); ++k) offsets_[k] += diff;
  } else {
    stream_->SetPosition(at);
    stream_->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
  // A shorter page leaves old bytes at the end, and they are cut off here.
  if (diff < 0) stream_->SetSize(end + diff);
  sizes_[i] = TPoint{loaded_.Width(), loaded_.Height()};
  if (OnPageWrittenBack) OnPageWrittenBack(loadedIndex_);
}

void TMetafileList::Clear() {
  // The source and the stored pages both go before listeners are told.
  DropSource();
  ForgetStoredPages();
  if (OnChange) OnChange();
}

void TMetafileList::SetUseTempFile(bool on) {
  if (on == useTempFile_) return;
  useTempFile_ = on;
  if (!stream_) return;
  std::unique_ptr<TStream> next;
  WideString oldFile = tempWin_;
  if (on) {
    next = OpenTempFile();
    if (!next) {  // stays in memory
      useTempFile_ = false;
      return;
    }
  } else {
    next = std::make_unique<TMemoryStream>();
  }
  stream_->SetPosition(0);
  // The pages so far are copied into the new stream.
  if (stream_->Size() > 0) next->CopyFrom(*stream_, stream_->Size());
  stream_ = std::move(next);
  // Moving to memory deletes the old file; moving to a file starts with no old file to delete.
  if (!on && !oldFile.empty()) {
    DeleteFile(oldFile);
    tempWin_.clear();
    tempFile_.clear();
  }
}

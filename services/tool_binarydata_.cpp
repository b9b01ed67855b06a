#include "services/tool_binarydata_.h"

#include <cmath>
#include <cstring>

#include "platform/gui/Resources.h"
#include "platform/system/Files.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "services/Utili2_log.h"
#include "services/tool_pack_.h"

TBinaryData::TBinaryData(TComponent* owner) : TComponent(owner) {}

TBinaryData::~TBinaryData() { delete cache_; }

TMemoryStream& TBinaryData::GetStream() {
  if (compressed_) {
    if (!cache_) cache_ = new TMemoryStream;
    cache_->Clear();
    data_.SetPosition(0);
    LzhUnpack(data_, *cache_, false);
    cache_->SetPosition(0);
    return *cache_;
  }
  data_.SetPosition(0);
  return data_;
}

void TBinaryData::SetCompressed(bool value) {
  if (value == compressed_) return;
  if (HasState(csLoading)) {
    compressed_ = value;
    return;
  }
  TMemoryStream fresh;
  data_.SetPosition(0);
  const bool ok = value ? LzhPack(data_, fresh, false) : LzhUnpack(data_, fresh, false);
  if (!ok) {
    LogLine("TBinaryData " + Name() + ": Daten lassen sich nicht " + (value ? "packen" : "entpacken"), 0);
    return;
  }
  data_.Clear();
  fresh.SetPosition(0);
  data_.CopyFrom(fresh, 0);
  data_.SetPosition(0);
  compressed_ = value;
}

AnsiString TBinaryData::ratio() const {
  const int64_t stored = static_cast<int64_t>(const_cast<TMemoryStream&>(data_).Size());
  int64_t percent = 100;
  if (compressed_ && stored > 8 && unpackedSize_ > 0)
    percent = static_cast<int64_t>(std::nearbyint(static_cast<double>(stored) / static_cast<double>(unpackedSize_) * 100.0));
  return std::to_string(percent) + "%";
}

int64_t TBinaryData::GetDataSize() { return data_.Size(); }

int64_t TBinaryData::GetDataSizeUnKomprimiert() {
  if (!compressed_) return GetDataSize();
  if (unpackedSize_ >= 0) return unpackedSize_;
  const auto* p = static_cast<const unsigned char*>(data_.Memory());
  const int64_t n = data_.Size();
  if (n >= 9 && p[0] == LzhLongFormTag) {
    uint64_t v = 0;
    for (int i = 8; i >= 1; --i) v = (v << 8) | p[i];
    unpackedSize_ = static_cast<int64_t>(v);
  } else if (n >= static_cast<int64_t>(LzhHeaderSize) && p[0] == 't') {
    uint32_t v = 0;
    for (int i = 15; i >= 12; --i) v = (v << 8) | p[i];
    unpackedSize_ = v;
  }
  return unpackedSize_;
}

TStringList& TBinaryData::Lines() {
  lines_.Clear();
  lines_.LoadFromStream(GetStream());
  return lines_;
}

void TBinaryData::SetLines(const TStrings& lines) {
  data_.Clear();
  lines_.Clear();
  for (int i = 0; i < lines.Count(); ++i) lines_.Add(lines.Strings(i));
  for (int i = 0; i < lines_.Count(); ++i) {
    const AnsiString line = lines_.Strings(i) + "\r\n";
    data_.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
  }
  data_.SetPosition(0);
  Extension = "txt";
  DataChanged();
  if (compressed_) {
    TMemoryStream packed;
    if (LzhPack(data_, packed, false)) {
      data_.Clear();
      packed.SetPosition(0);
      data_.CopyFrom(packed, 0);
      data_.SetPosition(0);
    } else {
      compressed_ = false;  // the lines stay plain rather than lost
    }
  }
}

AnsiString TBinaryData::GetFullText() {
  TStringList& l = Lines();
  AnsiString out;
  for (int i = 0; i < l.Count(); ++i) {
    if (i > 0) out += "\r\n";
    out += l.Strings(i);
  }
  return out;
}

AnsiString TBinaryData::Text() {
  if (data_.Size() > 9999) return AnsiString();
  AnsiString t = GetFullText();
  if (t.size() > 2000) t.resize(2000);
  return t;
}

bool TBinaryData::SaveToFile(const AnsiString& FileName) {
  try {
    std::string bytes;
    if (compressed_) {
      TMemoryStream out;
      data_.SetPosition(0);
      if (!LzhUnpack(data_, out, false)) return false;
      bytes.assign(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    } else {
      bytes.assign(static_cast<const char*>(data_.Memory()), static_cast<size_t>(data_.Size()));
    }
    // An existing file that could not be deleted (read-only) is not replaced.
    const int attr = FileGetAttr(FileName);
    if (attr >= 0 && (attr & 0x10)) return false;
    if (attr >= 0 && (attr & 0x01)) return false;
    const std::string host = HostPath(FileName);
    if (host.empty()) return false;
    std::string error;
    if (!WriteFileAtomic(host, bytes, &error)) {
      LogLine("TBinaryData.SaveToFile " + FileName + ": " + error, 0);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void TBinaryData::ReadTheData(TStream& Stream) {
  int32_t count = 0;
  if (Stream.Read(&count, 4) != 4 || count < 1) return;  // little-endian host
  std::string bytes(static_cast<size_t>(count), '\0');
  Stream.ReadBuffer(bytes.data(), count);
  data_.Clear();
  data_.WriteBuffer(bytes.data(), count);
  data_.SetPosition(0);
  DataChanged();
}

void TBinaryData::WriteTheData(TStream& Stream) {
  const int32_t count = static_cast<int32_t>(data_.Size());
  Stream.WriteBuffer(&count, 4);
  if (count > 0) Stream.WriteBuffer(data_.Memory(), count);
}

bool TBinaryData::LoadFromResource(const AnsiString& ResourceName, bool compressed, const AnsiString& extension) {
  const std::string* bytes = FindResourceData(ResourceName);
  if (!bytes) return false;
  SetLoading(true);
  SetCompressed(compressed);
  Extension = extension;
  TStringStream s(*bytes);
  try {
    ReadTheData(s);
  } catch (...) {
    LogLine("TBinaryData " + ResourceName + ": Daten unvollständig", 0);
  }
  SetLoading(false);
  Loaded();
  return true;
}

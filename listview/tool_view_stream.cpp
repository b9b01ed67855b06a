// The item stream: the binary property "Data" of a view, one component record per row.
//
// Record format (little-endian): class name and component name as short strings (length
// byte + bytes), then the properties that differ from their defaults, each as name (short
// string), type byte and value, ended by an empty name. Types: 1 int32, 2 false, 3 true,
// 4 wide string (int32 count + UTF-16 units), 5 8-bit string (int32 length + bytes). A reader
// skips properties it does not know by their type.
#include <algorithm>
#include <set>

#include "listview/tool_view_.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Forms.h"
#include "services/Utili2_log.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// Only these five type bytes are read back; any other type byte makes ReadListitemRecord give up
// on the record.
enum : uint8_t { ptInt = 1, ptFalse = 2, ptTrue = 3, ptWide = 4, ptAnsi = 5 };

// Writes the low byte first whatever the host order, so 0x01020304 goes out as 04 03 02 01.
void PutInt(TStream& s, int32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}

// A short read returns false and leaves v unchanged; the bytes are joined as unsigned and cast
// only at the end, so FF FF FF FF reads back as -1.
bool GetInt(TStream& s, int32_t& v) {
  uint8_t b[4];
  if (s.Read(b, 4) != 4) return false;
  v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

// The length must fit in one byte, so longer texts are cut: a 300-byte name writes its first 255
// bytes.
void PutShort(TStream& s, const AnsiString& t) {
  uint8_t n = uint8_t(std::min<size_t>(t.size(), 255));
  s.WriteBuffer(&n, 1);
  s.WriteBuffer(t.data(), n);
}

// A zero length gives an empty text without further reading; that empty name is what ends a
// record's property list.
bool GetShort(TStream& s, AnsiString& t) {
  uint8_t n = 0;
  if (s.Read(&n, 1) != 1) return false;
  t.assign(n, '\0');
  return n == 0 || s.Read(t.data(), n) == n;
}

// Each call writes one property unless it equals the given default (or, for wide texts, is empty),
// so a reader rebuilds a record only by starting from the same defaults.
class RecordWriter {
 public:
  explicit RecordWriter(TStream& s) : s_(s) {}
  void Int(const char* name, int v, int def) {
    if (v == def) return;
    PutShort(s_, name);
    uint8_t t = ptInt;
    s_.WriteBuffer(&t, 1);
    PutInt(s_, v);
  }
  void Bool(const char* name, bool v, bool def) {
    if (v == def) return;
    PutShort(s_, name);
    uint8_t t = v ? ptTrue : ptFalse;
    s_.WriteBuffer(&t, 1);
  }
  // The count is in UTF-16 units, each unit written low byte first, so a 3-unit text takes 4 + 6
  // bytes after the type byte.
  void Wide(const char* name, const WideString& v) {
    if (v.empty()) return;
    PutShort(s_, name);
    uint8_t t = ptWide;
    s_.WriteBuffer(&t, 1);
    PutInt(s_, int32_t(v.size()));
    for (char16_t c : v) {
      uint8_t b[2] = {uint8_t(c), uint8_t(c >> 8)};
      s_.WriteBuffer(b, 2);
    }
  }

 private:
  TStream& s_;
};

}  // namespace

// These values must match the defaults WriteListitemRecord passes, since a property left out of a
// record is read back as whatever this sets.
void TListitemIntern::ResetDefaults() {
  Enabled = true;
  Checked = Checkbox = false;
  Gruppe = Pid = -1;
  Color = ColorBack = -1;
  Fett = false;
  Pipe.clear();
  design.clear();
  TitelZeile = false;
  Count = 0;
  ImageIndex = -1;
  Image = bi_none;
  StateIndex = -1;
}

void WriteListitemRecord(const TListitemIntern& o, TStream& out) {
  PutShort(out, o.ClassName());
  PutShort(out, o.Name());
  RecordWriter w(out);
  w.Bool("Enabled", o.Enabled, true);
  w.Bool("Checked", o.Checked, false);
  w.Bool("Checkbox", o.Checkbox, false);
  w.Int("Gruppe", o.Gruppe, -1);
  w.Int("Pid", o.Pid, -1);
  w.Int("Color", int(o.Color), -1);
  w.Int("ColorBack", int(o.ColorBack), -1);
  w.Bool("Fett", o.Fett, false);
  w.Wide("Pipe", o.Pipe);
  w.Wide("design", o.design);
  w.Bool("TitelZeile", o.TitelZeile, false);
  w.Int("Count", o.Count, 0);
  // ImageIndex is written only when no Image is set, so with an Image the reader keeps ImageIndex
  // at its reset value -1.
  if (o.Image == bi_none) w.Int("ImageIndex", o.ImageIndex, -1);
  w.Int("Image", int(o.Image), int(bi_none));
  w.Int("StateIndex", o.StateIndex, -1);
  // The empty name ends the property list.
  PutShort(out, AnsiString());
}

// Returns false on a truncated field, an unregistered class or an unknown type byte; properties
// applied before that stay in o. Property names it does not know are read and ignored.
bool ReadListitemRecord(TListitemIntern& o, TStream& in) {
  AnsiString cls, name;
  if (!GetShort(in, cls) || !GetShort(in, name)) return false;
  if (!IsViewClassRegistered(cls)) return false;
  for (;;) {
    AnsiString prop;
    if (!GetShort(in, prop)) return false;
    if (prop.empty()) return true;
    uint8_t type = 0;
    if (in.Read(&type, 1) != 1) return false;
    int32_t iv = 0;
    bool bv = type == ptTrue;
    WideString wv;
    switch (type) {
      case ptInt:
        if (!GetInt(in, iv)) return false;
        break;
      case ptFalse:
      case ptTrue:
        break;
      case ptWide: {
        int32_t n = 0;
        // The count is checked against the bytes left before resizing, so a count of 10 needs at
        // least 20 remaining bytes.
        if (!GetInt(in, n) || n < 0 || int64_t(n) * 2 > in.Size() - in.Position()) return false;
        wv.resize(size_t(n));
        for (int32_t k = 0; k < n; ++k) {
          uint8_t b[2];
          if (in.Read(b, 2) != 2) return false;
          wv[size_t(k)] = char16_t(b[0] | b[1] << 8);
        }
        break;
      }
      // 8-bit strings are only skipped by seeking past them; no property below takes their value.
      case ptAnsi: {
        int32_t n = 0;
        if (!GetInt(in, n) || n < 0 || n > in.Size() - in.Position()) return false;
        in.Seek(n, soFromCurrent);
        break;
      }
      default:
        return false;
    }
    // bv is true only for type 3, so a bool property sent with any other type ends up false; an
    // int property sent as another type gets 0.
    if (prop == "Enabled") o.Enabled = bv;
    else if (prop == "Checked") o.Checked = bv;
    else if (prop == "Checkbox") o.Checkbox = bv;
    else if (prop == "Gruppe") o.Gruppe = iv;
    else if (prop == "Pid") o.Pid = iv;
    else if (prop == "Color") o.Color = TColor(iv);
    else if (prop == "ColorBack") o.ColorBack = TColor(iv);
    else if (prop == "Fett") o.Fett = bv;
    else if (prop == "Pipe") o.Pipe = wv;
    else if (prop == "design") o.design = wv;
    else if (prop == "TitelZeile") o.TitelZeile = bv;
    else if (prop == "Count") o.Count = iv;
    else if (prop == "ImageIndex") o.ImageIndex = iv;
    else if (prop == "Image") o.Image = tbild(iv);
    else if (prop == "StateIndex") o.StateIndex = iv;
  }
}

namespace {
// Built on first use as a function-local static, so registration works from any static
// initializer.
std::set<AnsiString>& Registry() {
  static std::set<AnsiString> names;
  return names;
}
}  // namespace

// ReadListitemRecord rejects every record whose class name was not registered here.
void RegisterViewClasses() { Registry().insert(TListitemIntern::StaticClass()->Name); }

bool IsViewClassRegistered(const AnsiString& className) { return Registry().count(className) > 0; }

// Stream layout: version 2, row count, then per row the record's byte size, the record and the
// marker 255. An empty view writes nothing, which ReadData takes as no rows since fewer than 8
// bytes remain.
void tmylistitems::WriteData(TStream& stream) {
  const auto& rows = view_->RowList();
  if (rows.empty()) return;
  PutInt(stream, 2);
  PutInt(stream, int32_t(rows.size()));
  TListitemIntern o(nullptr);  // named by the view, never registered with it
  o.SetName(view_->Name() + "x_");
  TMemoryStream scratch;
  for (tmylistitem* r : rows) {
    o.ResetDefaults();
    o.Enabled = r->Enabled;
    o.Checked = r->Checked();
    o.Checkbox = r->Checkbox;
    o.Gruppe = r->Gruppe;
    o.Color = r->Color();
    o.ColorBack = r->ColorBack;
    o.Fett = r->Fett();
    o.Pipe = r->GetPipe();
    o.design.clear();
    o.TitelZeile = r->TitelZeile;
    o.ImageIndex = r->ImageIndex();
    o.Image = r->Image();
    o.StateIndex = r->StateIndex();
    // Pid is the parent's list index, so it refers to the row order at the time of writing.
    o.Pid = r->Parent() ? r->Parent()->GetIndex() : -1;
    scratch.Clear();
    WriteListitemRecord(o, scratch);
    // The size prefix lets the reader copy each record into its own stream before parsing it.
    PutInt(stream, int32_t(scratch.Size()));
    scratch.SetPosition(0);
    stream.CopyFrom(scratch, scratch.Size());
    PutInt(stream, 255);
  }
}

void tmylistitems::ReadData(TStream& stream) {
  if (stream.Size() - stream.Position() < 8) return;
  int32_t version = 0, n = 0;
  GetInt(stream, version);
  GetInt(stream, n);
  if (!intern_) intern_ = std::make_unique<TListitemIntern>(nullptr);
  TListitemIntern& o = *intern_;
  TMemoryStream scratch;
  for (int32_t k = 0; k < n; ++k) {
    // The row is added before its record is checked, so a record that fails to parse still yields
    // a row with the reset values.
    tmylistitem* row = Add();
    int32_t s = 0;
    // A size beyond the remaining bytes stops the loop; rows read so far are kept.
    if (!GetInt(stream, s) || s < 0 || s > stream.Size() - stream.Position()) {
      ShowInfoMessage("Lesefehler_Anz:" + std::to_string(k));
      break;
    }
    scratch.Clear();
    if (s > 0) scratch.CopyFrom(stream, s);
    scratch.SetPosition(0);
    o.ResetDefaults();
    if (!ReadListitemRecord(o, scratch)) {
      LogLine(view_->Name() + ": Zeile " + std::to_string(k) + A(" des Datenstroms ist unlesbar, leer übernommen"), 0);
      o.ResetDefaults();
    }
    row->Enabled = o.Enabled;
    row->checked_ = o.Checked;
    row->Checkbox = o.Checkbox;
    row->Gruppe = o.Gruppe;
    row->color_ = o.Color;
    row->ColorBack = o.ColorBack;
    row->fett_ = o.Fett;
    row->SetPipe(o.Pipe);
    row->TitelZeile = o.TitelZeile;
    row->SetImageIndex(o.ImageIndex);
    // A stored -2 is taken as -1.
    row->SetStateIndex(o.StateIndex == -2 ? -1 : o.StateIndex);
    row->SetImage(o.Image);
    if (o.Pid >= 0) {
      // Only the previous row or one of its ancestors keeps the list in pre-order.
      int self = row->GetIndex();
      // The parent must come earlier and be the previous row or one of its ancestors: for a row at
      // 5 with Pid 3, the walk starts at row 4 and climbs its parents until it meets row 3.
      tmylistitem* p = o.Pid < self ? GetItem(o.Pid) : nullptr;
      tmylistitem* a = self > 0 ? GetItem(self - 1) : nullptr;
      while (a && a != p) a = a->Parent();
      if (p && a == p) {
        row->SetParent(p);
        p->expanded_ = true;
      } else {
        LogLine(view_->Name() + ": Zeile " + std::to_string(k) + A(" nennt einen unpassenden Vorgänger ") +
                    std::to_string(o.Pid) + A(", oberste Ebene übernommen"),
                0);
      }
    }
    // A missing or wrong marker shows a message, but reading goes on with the next row.
    int32_t marker = 0;
    if (!GetInt(stream, marker) || marker != 255)
      ShowMessage(TranslateTextA("view.Lesefehler: %a|" + view_->Name()));
  }
  // One relayout for the whole stream instead of one per row.
  view_->MarkRelayout(true);
}

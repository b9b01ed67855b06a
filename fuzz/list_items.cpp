// The list view's stored item records: the component reader.
#include "fuzz/support/FuzzSupport.h"
#include "listview/tool_view_.h"
#include "platform/classes/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = (RegisterViewClasses(), true);
  (void)registered;
  TMemoryStream in;
  in.Write(data, int64_t(size));
  in.SetPosition(0);
  // Records one after another, as the items' data property holds them.
  for (int n = 0; n < 10000 && in.Position() < int64_t(size); ++n) {
    TListitemIntern item(nullptr);
    item.ResetDefaults();
    int64_t before = in.Position();
    if (!ReadListitemRecord(item, in)) break;
    if (in.Position() <= before) break;
    TMemoryStream out;
    WriteListitemRecord(item, out);  // what was read writes again
  }
  return 0;
}

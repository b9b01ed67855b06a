// A language file from elsewhere, and templates filled from its translations.
#include "fuzz/support/FuzzSupport.h"
#include "platform/classes/Streams.h"
#include "services/tools_translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSprachcollector collector(nullptr);
  TMemoryStream stream;
  stream.Write(data, int(size));
  stream.SetPosition(0);
  collector.LoadFromStream(stream);
  // Templates: the input as one text with its "|"-separated arguments.
  AnsiString text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
  WideString w = AnsiToWide(text);
  (void)FillTemplate(w);
  (void)TranslateText(w);
  for (int i = 0; i < collector.Count() && i < 64; ++i) {
    auto* item = static_cast<tSprachitem*>(collector.list[i]);
    (void)FillTemplate(item->Translation);
    (void)collector.Lookup(AnsiToWide(item->Text), item->Context, nullptr);
  }
  return 0;
}

// A stranger's ini file, plain or packed: reading, typed reads, erase, rewrite and save.
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "services/tool_inifile_.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniMessageHook = [](TIniMessageKind, const AnsiString&) {};
  AnsiString file = fuzz::WriteScratch("fuzz.ini", data, size);
  // Section names taken from the input, so the reads meet what is there.
  std::vector<AnsiString> sections;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t p = 0; (p = text.find('[', p)) != std::string::npos && sections.size() < 8; ++p) {
    size_t e = text.find(']', p);
    if (e == std::string::npos) break;
    sections.push_back(text.substr(p + 1, e - p - 1));
  }
  sections.push_back("Main");
  {
    TIniFile2 ini(file);
    for (const auto& s : sections) {
      (void)ini.SectionExists(s);
      (void)ini.ReadString(s, "Name", "x");
      (void)ini.ReadInteger(s, "Zahl", 7);
      (void)ini.ReadBool(s, "Schalter", true);
      (void)ini.ReadFloat(s, "Wert", 1.5);
      (void)ini.ReadMemo(s, "Memo", "");
    }
    ini.WriteString(sections.front(), "Neu", "Wert");
    ini.WriteInteger("Zahlen", "Eins", 1);
    if (sections.size() > 1) ini.EraseSection(sections[1]);
    ini.WriteMemo("Main", "Memo", "a\r\nb");
    ini.Save();
  }
  {
    TIniFile2 again(file);  // what was saved reads back
    (void)again.ReadString("Main", "Memo", "");
  }
  return 0;
}

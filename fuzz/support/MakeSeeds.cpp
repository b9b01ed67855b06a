// Writes the seed inputs that need the program's own writers (packed blocks, packed ini files,
// item records) into the corpus folders given as argument: fuzz_make_seeds <fuzz/corpus>.
#include <cstdio>
#include <fstream>
#include <string>

#include "listview/tool_view_.h"
#include "platform/classes/Streams.h"
#include "platform/system/Registry.h"
#include "services/tool_pack_.h"

namespace {

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(TMemoryStream& m) {
  std::string s(size_t(m.Size()), '\0');
  m.SetPosition(0);
  m.Read(s.data(), m.Size());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  const std::string ini = "[Fenster]\r\nVonOben=10\r\nLinks=20\r\n[Archive]\r\nAnzahl=2\r\n"
                          "A1=Urlaub\r\nMemo=erste\xFEzweite\r\n";
  std::string block;
  LzhPack(ini, block, false);
  Put(dir + "/lzh_block/ini_block", block);
  LzhWriteBlock(std::string(3000, 'a') + "Pelorin", block, false, 45000.5, "NAME.TXT");
  Put(dir + "/lzh_block/named_block", block);
  std::string code;
  LzhEncode(ini.data(), ini.size(), code);
  std::string raw;
  raw += char(0);
  raw += char(ini.size() / 4 + 1);
  Put(dir + "/lzh_block/raw_code", raw + code);
  // A packed ini file: one block at the start, or the "TIO" tag before it.
  LzhPack(ini, block, false);
  Put(dir + "/ini_file/packed.ini", block);
  Put(dir + "/ini_file/tagged.ini", "TIO" + block);

  RegisterViewClasses();
  TMemoryStream items;
  for (int i = 0; i < 3; ++i) {
    TListitemIntern it(nullptr);
    it.ResetDefaults();
    it.Checked = i == 1;
    it.Checkbox = true;
    it.Gruppe = i;
    it.Pipe = u"Name|Beschreibung|12|01.01.2020|";
    it.design = u"C2R||";
    it.Fett = i == 2;
    it.Color = 0x00FF00;
    WriteListitemRecord(it, items);
  }
  Put(dir + "/list_items/three_rows", Bytes(items));

  // A registry file as the layer writes it.
  SetRegistryDesktopMirror(false);
  SetRegistryFile(dir + "/registry_drives/registry");
  {
    TRegistry r;
    r.RootKey = HKEY_CLASSES_ROOT;
    r.OpenKey("\\.plr", true);
    r.WriteString("", "Pelorin.Archiv");
    r.CloseKey();
    r.OpenKey("\\Pelorin.Archiv\\shell\\open\\command", true);
    r.WriteString("", "\"C:\\Programme\\Pelorin\\Pelorin.exe\" \"%L\"");
    r.CloseKey();
    r.RootKey = HKEY_CURRENT_USER;
    r.OpenKey("\\Software\\Pelorin", true);
    r.WriteInteger("Zahl", 42);
    r.WriteBinaryData("Daten", "\x00\xff\x10", 3);
  }
  return 0;
}

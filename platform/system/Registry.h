#pragma once
// File-backed registry per user (~/.config/pelorin/registry, mode 0600, written through a
// temporary file and a rename). Key and value names are case-blind; text is 1252.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"
#include "platform/text/Exceptions.h"

PELORIN_EXCEPTION(ERegistryException, Exception);

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
 public:
  TRegistry();
  explicit TRegistry(HKEY root);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY_CURRENT_USER;

  // "\A\B" from the root, "A\B" below the open key. False when missing and not created.
  bool OpenKey(const AnsiString& key, bool canCreate);
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool CreateKey(const AnsiString& key);
  bool KeyExists(const AnsiString& key);
  bool DeleteKey(const AnsiString& key);  // with its subkeys
  bool HasSubKeys();
  AnsiString CurrentPath() const;  // without root and leading "\"

  bool ValueExists(const AnsiString& name);
  TRegDataType GetDataType(const AnsiString& name);
  int GetDataSize(const AnsiString& name);  // -1 when missing
  bool DeleteValue(const AnsiString& name);
  void GetKeyNames(std::vector<AnsiString>& out);
  void GetValueNames(std::vector<AnsiString>& out);
  std::vector<AnsiString> GetKeyNames();
  std::vector<AnsiString> GetValueNames();

  // Missing value: "" (strings). Wrong type or missing for integers/binary: ERegistryException.
  AnsiString ReadString(const AnsiString& name);
  void WriteString(const AnsiString& name, const AnsiString& value);
  void WriteExpandString(const AnsiString& name, const AnsiString& value);
  int ReadInteger(const AnsiString& name);
  void WriteInteger(const AnsiString& name, int value);
  bool ReadBool(const AnsiString& name);
  void WriteBool(const AnsiString& name, bool value);
  int ReadBinaryData(const AnsiString& name, void* buffer, int size);  // bytes read
  void WriteBinaryData(const AnsiString& name, const void* buffer, int size);

 private:
  std::string key_;  // full path below the root, no leading "\"
  bool open_ = false;
  bool readOnly_ = false;
  std::string Resolve(const AnsiString& key) const;
  void CheckWritable(const char* what);
};

// Test hooks: the store lives in hostFile from now on (empty: the per-user default); the next
// access loads it (and seeds a missing one).
void SetRegistryFile(const std::string& hostFile);
std::string RegistryFile();
// Forget the loaded store; the next access reads the file again.
void ReloadRegistry();
// Where the ".plr" association is mirrored (MIME type and desktop entries); default
// $XDG_DATA_HOME. Tests may switch the mirror off.
void SetRegistryDesktopMirror(bool on);
// PNG bytes of the program icon for a size in pixels (16, 32, 48, 256); empty: none. Set, the
// mirror installs the icon into the user's hicolor theme for the entries and the MIME type.
void SetAssociationIconSource(std::function<std::string(int)> png);

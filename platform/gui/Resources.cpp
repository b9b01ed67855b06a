/*
 * Keeps one process-wide table from upper-cased name to resource type and bytes, guarded by a
 * mutex; register, find and unregister all upper-case the name, so "logo" and "LOGO" reach the
 * same entry and a later registration replaces the earlier one.
 */
#include "platform/gui/Resources.h"

#include <map>
#include <mutex>

namespace {

struct Entry { TResourceType type; std::string bytes; };

struct Registry {
  std::mutex m;
  std::map<AnsiString, Entry> items;  // key: upper-case name
};

Registry& Reg() {
  // Built on the first call, so callers at any point of start-up find the registry constructed.
  static Registry r;
  return r;
}

}  // namespace

void RegisterResource(const AnsiString& name, TResourceType type, std::string bytes) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.m);
  r.items[AnsiUpperCase(name)] = Entry{type, std::move(bytes)};
}

const std::string* FindResourceData(const AnsiString& name, TResourceType* type) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.m);
  auto it = r.items.find(AnsiUpperCase(name));
  if (it == r.items.end()) return nullptr;
  if (type) *type = it->second.type;
  return &it->second.bytes;  // map nodes stay put until the entry is replaced or removed
}

bool ResourceExists(const AnsiString& name) { return FindResourceData(name) != nullptr; }

void UnregisterResource(const AnsiString& name) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.m);
  r.items.erase(AnsiUpperCase(name));
}

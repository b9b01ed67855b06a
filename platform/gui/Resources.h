#pragma once
// In-process resources: bitmaps, icons and data registered by name at start (resources/).
#include <string>

#include "platform/text/AnsiText.h"

enum class TResourceType { Bitmap, Icon, Data };

// Replaces an existing resource of the same name (names are case-blind, as 1252 text).
void RegisterResource(const AnsiString& name, TResourceType type, std::string bytes);
// The bytes of a resource; nullptr when none is registered. For Bitmap the bytes are a BMP file
// (with or without the 14-byte file header), for Icon an .ico file.
const std::string* FindResourceData(const AnsiString& name, TResourceType* type = nullptr);
bool ResourceExists(const AnsiString& name);
void UnregisterResource(const AnsiString& name);

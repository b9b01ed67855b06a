#pragma once
// Shared pieces of the fuzz harnesses: a private scratch folder for inputs that the routines
// under test read from files, and the test environment the layer expects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text/AnsiText.h"

namespace fuzz {

// Sets HOME, XDG folders, the offscreen platform and the time zone once per process.
void InitEnvironment();
// Host path of a scratch folder private to this process.
const std::string& ScratchDir();
// Writes data to ScratchDir()/name and returns the file's Windows-form path.
AnsiString WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// The same, returning the host path.
std::string WriteScratchHost(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

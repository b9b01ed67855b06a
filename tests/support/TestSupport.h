#pragma once
// Small helpers shared by the tests: scratch folders and file bytes.
#include <string>

namespace testsupport {

// A fresh, empty folder below the test's home, unique per call.
std::string ScratchDir(const std::string& name);

// Whole file as bytes; empty when missing.
std::string ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::string& bytes);

// Source tree and build tree (from the test environment).
std::string SourceDir();
std::string BuildDir();

// build/screenshots, created when missing.
std::string ScreenshotDir();

}  // namespace testsupport

#pragma once
// Whole-file reading and atomic replacement of a host file (UTF-8 host paths).
#include <string>

// Reads the file's bytes exactly; false when it cannot be opened or read (bytes then empty).
bool ReadWholeFile(const std::string& hostPath, std::string& bytes);

// Writes bytes to a fresh temporary file in the target's folder (O_EXCL), fsyncs it and renames
// it over the target. The mode of an existing target is kept, a new file gets 0666 less umask.
// On any failure the temporary file is removed, the old file stays whole, and *error (when given)
// says what failed.
bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes, std::string* error);

// The same, telling the failing step: 0 written, 1 the temporary file could not be created,
// 2 writing, syncing or renaming failed.
enum class AtomicWriteResult { Ok = 0, CreateFailed = 1, WriteFailed = 2 };
AtomicWriteResult WriteFileAtomicEx(const std::string& hostPath, const std::string& bytes,
                                    std::string* error);

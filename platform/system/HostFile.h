#pragma once
// Whole-file reading and atomic replacement of a host file (UTF-8 host paths).
#include <cstddef>
#include <string>

// Reads the file's bytes exactly; false when it cannot be opened or read (bytes then empty).
bool ReadWholeFile(const std::string& hostPath, std::string& bytes);
// The same for a regular file (a link to one counts) of at most maxBytes; Refused for anything
// else (a device, a pipe, a folder) and TooLarge past the bound, without reading it.
enum class RegularReadResult { Ok, Failed, Refused, TooLarge };
RegularReadResult ReadRegularFile(const std::string& hostPath, std::string& bytes, size_t maxBytes);

// Writes bytes to a fresh temporary file in the target's folder (O_EXCL, O_NOFOLLOW), fsyncs
// it, renames it over the target and syncs the folder. A link keeps pointing where it did: its
// target gets the new contents. With kKeepFileMode an existing target keeps its mode and a new
// file gets 0666 less umask; any other mode is given to the file exactly. On any failure the
// temporary file is removed, the old file stays whole, the last error is set and *error (when
// given) says what failed. The result tells the failing step: CreateFailed when the temporary
// file could not be made, WriteFailed when writing, syncing or renaming failed.
enum class AtomicWriteResult { Ok = 0, CreateFailed = 1, WriteFailed = 2 };
constexpr int kKeepFileMode = -1;
AtomicWriteResult WriteFileAtomicEx(const std::string& hostPath, const std::string& bytes,
                                    std::string* error, int mode = kKeepFileMode);

// The same with the existing mode kept.
bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes, std::string* error);
// The same with the file given exactly mode.
bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes, int mode = 0644);

// Log-style writes: the file is opened without following a symlink and without blocking on a
// pipe, and only a regular file is written. AppendToRegularFile appends (a missing file is made
// anew, mode 0600; an existing one is never truncated); CreateEmptyRegularFile empties or makes it.
bool AppendToRegularFile(const std::string& hostPath, const std::string& bytes);
bool CreateEmptyRegularFile(const std::string& hostPath);
// Makes hostPath exclusively and removes it again: 1 done, 0 a file of that name exists (left
// untouched), -1 the folder refuses.
int ProbeCreateAndRemove(const std::string& hostPath, int mode = 0600);

#pragma once
// Copies of many files from one folder into another, each as CopyFile(src, dst, false) makes it
// (mode and times kept, nothing half written under a name, an existing target of the name in
// any case replaced): a folder is found on the host once while the files keep coming from (and
// going to) the same one, and the files are opened by their names inside it.
#include <cstdint>
#include <string>

#include "platform/text/AnsiText.h"

class TFolderCopy {
 public:
  TFolderCopy() = default;
  ~TFolderCopy();
  TFolderCopy(const TFolderCopy&) = delete;
  TFolderCopy& operator=(const TFolderCopy&) = delete;
  // srcDir and dstDir in Windows form, ending in "\"; name a file name of the source folder.
  bool Copy(const WideString& srcDir, const WideString& dstDir, const WideString& name);

 private:
  struct Folder {
    WideString Win;
    std::string Host;  // without a trailing "/"
    int Fd = -1;       // the folder itself, -1 when it could not be opened
    uint64_t Dev = 0;
    bool NoUnnamed = false;  // its file system makes no files without a name
  };
  static bool Take(Folder& f, const WideString& win);
  Folder src_, dst_;
};

#pragma once
// Tells of a carrier plugged in or pulled: while a watch lives, its handler runs on the loop
// each time the host's mounts change, and when a carrier turned ready or not ready by its answer.
#include <functional>
#include <memory>

class TDriveWatch {
 public:
  explicit TDriveWatch(std::function<void()> onChange);
  ~TDriveWatch();
  TDriveWatch(const TDriveWatch&) = delete;
  TDriveWatch& operator=(const TDriveWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

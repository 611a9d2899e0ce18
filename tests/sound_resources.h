// sound_resources.h - a native module handle over RCDATA resources a sound
// test makes, for the layer to find its waves in.
#ifndef GAUGE_TESTS_SOUND_RESOURCES_H
#define GAUGE_TESTS_SOUND_RESOURCES_H

#include <deque>
#include <string>
#include <vector>

#include "wave_builder.h"
#include "win.h"

/* A module handle over resources the test makes: each image is its own
 * exact-size heap block, so a read past a resource is caught. */
class Resources {
 public:
  void Add(const std::string &name, Bytes image) {
    names_.push_back(name);
    images_.push_back(std::move(image));
  }
  HMODULE module() {
    entries_.clear();
    for (size_t i = 0; i < names_.size(); ++i)
      entries_.push_back(NativeResource{RT_RCDATA, names_[i].c_str(), images_[i].data(), uint32_t(images_[i].size())});
    directory_ = NativeResourceDirectory{uint32_t(entries_.size()), entries_.data()};
    return &directory_;
  }
  const Bytes &image(size_t i) const { return images_[i]; }

 private:
  std::deque<std::string> names_;
  std::deque<Bytes> images_;
  std::vector<NativeResource> entries_;
  NativeResourceDirectory directory_{};
};

#endif

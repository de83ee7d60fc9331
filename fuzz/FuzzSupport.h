// What the fuzz targets share: the input cut into parts, a bounded walk over decoded values, a
// temporary file for parsers that read files, and the Qt application of the targets that make
// widgets.
//
// Inputs with several parts separate them by NUL bytes, so that seeds stay readable text files
// ("mask\0text"). A target checks a property by calling Expect, which stops the run like a crash
// when the property does not hold, so that libFuzzer keeps the input.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace fuzz {

// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input cut at NUL bytes into exactly `count` parts: the last part takes the rest (NUL bytes
// included), parts the input does not reach are empty.
inline std::vector<std::string_view> Parts(std::string_view input, size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t cut = input.find('\0');
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

// Stops the run when a property of the code under test does not hold.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// Reads every value of a decoded variant the ways callers do (text, number, date), down to
// `depth` levels of arrays. Conversions that refuse a value throw, which is their contract.
inline void Touch(const automation::Variant& value, int depth = 4) {
  try {
    (void)automation::VarToStr(value);
  } catch (const std::exception&) {
  }
  try {
    (void)value.AsDouble();
  } catch (const std::exception&) {
  }
  try {
    (void)value.AsDate();
  } catch (const std::exception&) {
  }
  if (value.IsArray() && depth > 0) {
    for (const automation::Variant& element : value.Array().Elements()) Touch(element, depth - 1);
  }
}

// A file of this process's own in the temporary folder, rewritten with each input.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name)
      : path_((std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
              std::string("/qzlb27-fuzz-") + std::to_string(::getpid()) + "-" + name) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }
  void Write(std::string_view bytes) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      std::abort();
    std::fclose(file);
  }

 private:
  std::string path_;
};

// The Qt application of targets that make widgets, on the offscreen platform unless the
// environment names another; made once, on the first call, and kept until the process ends
// (libFuzzer leaves by exit(), when tearing Qt down would only risk a crash of its own).
inline void EnsureApplication() {
  static QApplication* app = nullptr;
  if (app != nullptr) return;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "qzlb27_fuzz";
  static char* argv[] = {name, nullptr};
  app = new QApplication(argc, argv);
}

}  // namespace fuzz

#include "Varirodizu.h"

#include <iconv.h>
#include <opencc/opencc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "os/CodePage.h"

namespace {

// One loaded OpenCC conversion.
class OpenccConversion {
 public:
  explicit OpenccConversion(opencc_t handle) : handle_(handle) {}
  ~OpenccConversion() { opencc_close(handle_); }
  OpenccConversion(const OpenccConversion&) = delete;
  OpenccConversion& operator=(const OpenccConversion&) = delete;

  // The UTF-8 text converted; the text unchanged when OpenCC fails on it.
  std::string Convert(const std::string& utf8) {
    std::lock_guard<std::mutex> lock(mutex_);  // one conversion at a time on a handle
    char* converted = opencc_convert_utf8(handle_, utf8.data(), utf8.size());
    if (!converted) return utf8;
    std::string result(converted);
    opencc_convert_utf8_free(converted);
    return result;
  }

 private:
  opencc_t handle_;
  std::mutex mutex_;
};

const opencc_t kNoHandle = reinterpret_cast<opencc_t>(-1);

// Where the configuration `name` ("s2t.json") may be: only the folder QZLB27_OPENCC_DIR names
// when it is set; otherwise the name itself (OpenCC finds its own files), then OpenCC's data
// folder as installed.
std::vector<std::string> ConfigCandidates(const std::string& name) {
  if (const char* dir = std::getenv("QZLB27_OPENCC_DIR"); dir && *dir)
    return {std::string(dir) + "/" + name};
  return {name, std::string(VARIRODIZU_OPENCC_DATADIR) + "/" + name, "/usr/share/opencc/" + name};
}

std::unique_ptr<OpenccConversion> LoadConversion(const std::string& name) {
  for (const std::string& candidate : ConfigCandidates(name)) {
    opencc_t handle = opencc_open(candidate.c_str());
    if (handle != kNoHandle) return std::make_unique<OpenccConversion>(handle);
  }
  return nullptr;
}

struct Conversions {
  std::unique_ptr<OpenccConversion> simplifiedToTraditional;
  std::unique_ptr<OpenccConversion> traditionalToSimplified;
  // OpenCC's Traditional forms include some BIG5 lacks ("啓", "爲", "着"); the Taiwan forms of
  // those characters ("啟", "為", "著") are in BIG5.
  std::unique_ptr<OpenccConversion> taiwanVariants;
};

// Loaded at the first conversion, once for the process; a conversion that cannot be loaded
// stays null.
Conversions& Loaded() {
  static Conversions* conversions = [] {
    auto* loaded = new Conversions;  // lives as long as the process, like the library
    try {
      loaded->simplifiedToTraditional = LoadConversion("s2t.json");
      loaded->traditionalToSimplified = LoadConversion("t2s.json");
      loaded->taiwanVariants = LoadConversion("t2tw.json");
    } catch (...) {
      // Without them texts are converted by code page only.
    }
    return loaded;
  }();
  return *conversions;
}

// Set once this thread's state below is destroyed: objects destroyed after it, as the thread or
// the process ends (a window kept until then), may still convert their texts.
thread_local bool t_stateGone = false;

// What the entries keep for the thread: the answer of its last call and its iconv conversions,
// opened at their first use (opening one costs more than converting most texts).
struct ThreadState {
  struct Open {
    int to, from;
    iconv_t cd;
    ~Open() { iconv_close(cd); }
  };
  std::string result;
  std::vector<std::unique_ptr<Open>> opened;
  ~ThreadState() { t_stateGone = true; }
};

// The thread's state; nullptr once it is gone.
ThreadState* State() {
  if (t_stateGone) return nullptr;
  thread_local ThreadState state;
  return &state;
}

const char* Answer(std::string text) {
  if (ThreadState* state = State()) {
    state->result = std::move(text);
    return state->result.c_str();
  }
  // Kept until the next answer of the ending thread.
  thread_local std::string* t_late = nullptr;
  delete t_late;
  t_late = new std::string(std::move(text));
  return t_late->c_str();
}

// An iconv conversion between two code pages: the thread's own, kept for its next conversions,
// or, once the thread's state is gone, one opened for this conversion alone.
class Iconv {
 public:
  Iconv(int toCodePage, int fromCodePage) {
    ThreadState* state = State();
    if (state != nullptr) {
      for (const auto& open : state->opened) {
        if (open->to == toCodePage && open->from == fromCodePage) {
          cd_ = open->cd;
          return;
        }
      }
    }
    cd_ = iconv_open(os::CodePageName(toCodePage), os::CodePageName(fromCodePage));
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    if (state != nullptr) {
      state->opened.push_back(
          std::unique_ptr<ThreadState::Open>(new ThreadState::Open{toCodePage, fromCodePage, cd_}));
    } else {
      own_ = true;
    }
  }
  ~Iconv() {
    if (own_) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  bool own_ = false;
};

// Appends `text` converted by `cd` to `out`. Where iconv cannot go on, `failed(rest, cut, out)`
// appends what stands for the bytes at the start of `rest` and answers how many it took: `cut`
// says the text ends inside a character; otherwise the bytes are no character of the source
// code page or a character the target lacks.
template <typename Failed>
void Run(iconv_t cd, std::string_view text, std::string& out, Failed failed) {
  char* src = const_cast<char*>(text.data());
  size_t left = text.size();
  size_t length = out.size();  // of `out`, whose size beyond it is room to write in
  std::string stand;
  auto makeRoom = [&out, &length](size_t room) {
    if (out.size() - length < room) out.resize(std::max(out.size() * 2, length + room));
  };
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // from the initial state
  while (left > 0) {
    makeRoom(left + left / 2 + 16);
    char* dst = out.data() + length;
    size_t room = out.size() - length;
    const size_t rc = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    length = static_cast<size_t>(dst - out.data());
    if (rc != static_cast<size_t>(-1) || error == E2BIG) continue;
    stand.clear();
    size_t taken = failed(std::string_view(src, left), error == EINVAL, stand);
    if (taken == 0 || taken > left) taken = left;
    makeRoom(stand.size());
    std::memcpy(out.data() + length, stand.data(), stand.size());
    length += stand.size();
    src += taken;
    left -= taken;
  }
  out.resize(length);
}

// 8-bit text of the code page in UTF-8. Bytes that are no character become "?": a lead byte
// with a trail byte is one character, any other byte stands alone; a character cut off at the
// end is one "?".
std::string ToUtf8(std::string_view text, int codePage) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 2 + 16);
  const Iconv conversion(os::CP_UTF8, codePage);
  Run(conversion.get(), text, utf8,
      [codePage](std::string_view rest, bool cut, std::string& out) -> size_t {
        out += '?';
        return cut ? rest.size() : os::CharLength(rest, 0, codePage);
      });
  return utf8;
}

// Bytes of the well-formed UTF-8 character that starts `text`; 0 when it starts with none.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Appends `text` in the target of `cd` to `out` when the target has every character of it.
bool AppendWhole(iconv_t cd, std::string_view text, std::string& out) {
  std::string encoded;
  bool whole = true;
  Run(cd, text, encoded, [&whole](std::string_view rest, bool, std::string&) -> size_t {
    whole = false;
    return rest.size();
  });
  if (whole) out += encoded;
  return whole;
}

// UTF-8 text in the code page; a character the code page lacks is first replaced by its variant
// when `variants` gives one the code page has, else it becomes "?".
std::string FromUtf8(std::string_view utf8, int codePage, OpenccConversion* variants) {
  std::string encoded;
  encoded.reserve(utf8.size() + 16);
  const Iconv conversion(codePage, os::CP_UTF8);
  iconv_t cd = conversion.get();
  Run(cd, utf8, encoded, [cd, variants](std::string_view rest, bool cut, std::string& out) {
    out += '?';
    if (cut) return rest.size();
    const size_t length = Utf8Length(rest);
    if (length == 0) return size_t{1};
    if (variants != nullptr) {
      const std::string character(rest.substr(0, length));
      const std::string variant = variants->Convert(character);
      if (variant != character) {
        out.pop_back();
        if (!AppendWhole(cd, variant, out)) out += '?';
      }
    }
    return length;
  });
  return encoded;
}

// Whether a byte of UTF-8 text may stand inside a phrase of OpenCC's dictionaries: letters,
// digits and the bytes of non-ASCII characters. Their entries hold no ASCII blank, punctuation or
// control character, so no phrase reaches across one, and no entry is made of ASCII alone.
bool InWord(unsigned char byte) {
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The UTF-8 text through the OpenCC conversion. Only the words that hold Chinese characters go
// through it, all of them in one call, one a line: the markup, names and numbers around them
// (most of a language pack) are kept as they are, which OpenCC would do too, at a cost.
std::string ConvertWords(OpenccConversion& conversion, const std::string& utf8) {
  struct Word {
    size_t start, size;
  };
  std::vector<Word> words;
  std::string batch;
  for (size_t i = 0; i < utf8.size();) {
    if (!InWord(static_cast<unsigned char>(utf8[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    bool wide = false;
    for (; end < utf8.size() && InWord(static_cast<unsigned char>(utf8[end])); ++end)
      wide = wide || static_cast<unsigned char>(utf8[end]) >= 0x80;
    if (wide) {
      if (!words.empty()) batch += '\n';
      batch.append(utf8, i, end - i);
      words.push_back({i, end - i});
    }
    i = end;
  }
  if (words.empty()) return utf8;
  const std::string converted = conversion.Convert(batch);
  std::string result;
  result.reserve(utf8.size() + utf8.size() / 8);
  size_t kept = 0;  // of utf8
  size_t from = 0;  // of converted
  for (size_t w = 0; w < words.size(); ++w) {
    const size_t cut = converted.find('\n', from);
    const bool last = w + 1 == words.size();
    if (last != (cut == std::string::npos)) return conversion.Convert(utf8);  // lines changed
    result.append(utf8, kept, words[w].start - kept);
    result.append(converted, from, (last ? converted.size() : cut) - from);
    kept = words[w].start + words[w].size;
    from = cut + 1;
  }
  result.append(utf8, kept);
  return result;
}

const char* Convert(const char* text, int fromCodePage, int toCodePage,
                    std::unique_ptr<OpenccConversion> Conversions::*conversion,
                    std::unique_ptr<OpenccConversion> Conversions::*variants) {
  try {
    if (!text || !*text) return Answer({});
    std::string utf8 = ToUtf8(text, fromCodePage);
    Conversions& loaded = Loaded();
    if (OpenccConversion* characters = (loaded.*conversion).get())
      utf8 = ConvertWords(*characters, utf8);
    OpenccConversion* fallback = variants ? (loaded.*variants).get() : nullptr;
    return Answer(FromUtf8(utf8, toCodePage, fallback));
  } catch (...) {
    return Answer({});
  }
}

}  // namespace

extern "C" {

const char* GBtoBIG5(const char* text) {
  return Convert(text, os::CP_GBK, os::CP_BIG5, &Conversions::simplifiedToTraditional,
                 &Conversions::taiwanVariants);
}

const char* BIG5toGB(const char* text) {
  return Convert(text, os::CP_BIG5, os::CP_GBK, &Conversions::traditionalToSimplified, nullptr);
}

// Looked up by the module, never called: intentionally empty.
const char* GetBIG5Data(const char*) {
  return "";
}
const char* GetGBData(const char*) {
  return "";
}
const char* SaveOrder(const char*) {
  return "";
}

}  // extern "C"

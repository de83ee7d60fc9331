// Format, the formatter of message texts: "format\0arguments", where the arguments are made from
// the bytes after the NUL (integers, floats with any bits, dates, texts, booleans, empty values,
// wide texts). A format either gives its text or raises automation::Error; a format without "%"
// comes back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "support/Format.h"

namespace {

using automation::Variant;

std::vector<Variant> Arguments(std::string_view bytes) {
  FuzzedDataProvider provider(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<Variant> args;
  while (args.size() < 8 && provider.remaining_bytes() > 0) {
    switch (provider.ConsumeIntegralInRange(0, 7)) {
      case 0:
        args.emplace_back(provider.ConsumeIntegral<int32_t>());
        break;
      case 1:
        args.emplace_back(provider.ConsumeFloatingPoint<double>());
        break;
      case 2: {
        uint64_t bits = provider.ConsumeIntegral<uint64_t>();
        double value;
        static_assert(sizeof value == sizeof bits);
        __builtin_memcpy(&value, &bits, sizeof value);
        args.emplace_back(value);  // NaN, infinities and denormals with every payload
        break;
      }
      case 3:
        args.push_back(Variant::FromDate(provider.ConsumeFloatingPointInRange(-1e6, 3e6)));
        break;
      case 4:
        args.emplace_back(provider.ConsumeRandomLengthString(24));
        break;
      case 5:
        args.emplace_back(provider.ConsumeBool());
        break;
      case 6:
        args.emplace_back();
        break;
      case 7:
        args.emplace_back(std::u16string(u"\x4E2D\x6587"));
        break;
    }
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 2);
  const std::string_view format = parts[0];
  const std::vector<Variant> args = Arguments(parts[1]);
  try {
    const std::string text = Format(format, args);
    if (format.find('%') == std::string_view::npos)
      fuzz::Expect(text == format, "a format without placeholders comes back unchanged");
  } catch (const automation::Error&) {
    fuzz::Expect(format.find('%') != std::string_view::npos, "only a placeholder can fail");
  }
  return 0;
}

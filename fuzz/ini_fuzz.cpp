// INI files as the configuration readers take them (VarnelC.ini, VarnelS.ini, private-profile
// files): every section listed and read back by name, every key found again with its value.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "os/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const os::IniFile ini = os::IniFile::FromText(fuzz::Text(data, size));
  for (const std::string& section : ini.ReadSections()) {
    fuzz::Expect(ini.SectionExists(section), "a listed section exists");
    for (const os::IniEntry& entry : ini.ReadSectionValues(section)) {
      // The first value of a key is the one read; a listed key is found by its name.
      fuzz::Expect(ini.ValueExists(section, entry.name), "a listed key exists");
      fuzz::Expect(ini.ReadString(section, entry.name, "\x01") == entry.value,
                   "a listed key reads its listed value");
      (void)ini.ReadInteger(section, entry.name, -1);
    }
  }
  (void)ini.ReadString("Client", "Path", "");
  (void)ini.ReadInteger("System", "UIConvertMode", 0);
  return 0;
}

// The registry store file (QRN_REGISTRY) as the platform reads it: every key its sections name
// is opened, its values read, the ANSI code page and the classes created by name looked up.
// The input is written to a file of its own, which the store reads as it reads the real one.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "os/AsciiCase.h"
#include "os/CodePage.h"
#include "os/IniFile.h"
#include "os/Registry.h"

namespace {

const fuzz::ScratchFile& Store() {
  static const fuzz::ScratchFile store("registry.ini");
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QRN_REGISTRY", Store().Path().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Store().Write(text);
  // The sections the INI reader sees: each names a key when its root is known.
  const os::IniFile ini = os::IniFile::FromText(text);
  int keys = 0;
  for (const std::string& section : ini.ReadSections()) {
    if (++keys > 64) break;
    const size_t cut = section.find_first_of("\\/");
    const std::string path = cut == std::string::npos ? std::string() : section.substr(cut + 1);
    // The key under the root its section names, and under one other root.
    const std::string rootName = os::AsciiUpperCase(section.substr(0, cut));
    const os::RegistryRoot named =
        rootName.find("CLASSES") != std::string::npos || rootName == "HKCR"
            ? os::RegistryRoot::ClassesRoot
        : rootName.find("MACHINE") != std::string::npos || rootName == "HKLM"
            ? os::RegistryRoot::LocalMachine
        : rootName.find("USERS") != std::string::npos || rootName == "HKU"
            ? os::RegistryRoot::Users
            : os::RegistryRoot::CurrentUser;
    for (os::RegistryRoot root : {named, os::RegistryRoot::LocalMachine}) {
      const std::optional<os::RegistryKey> key = os::RegistryKey::OpenReadOnly(root, path);
      if (!key) continue;
      for (const os::IniEntry& entry : key->Values()) {
        if (!entry.name.empty()) fuzz::Expect(key->ValueExists(entry.name), "a key's value exists");
      }
      (void)os::RegistryReadString(root, path, "ClientPath");
    }
    (void)os::FindRegisteredClass(path);
  }
  (void)os::GetACP();
  os::ApplyStoreCodePage();
  fuzz::Expect(os::IsKnownCodePage(os::SystemCodePage()), "the applied code page converts");
  os::SetSystemCodePage(os::CP_GBK);
  return 0;
}

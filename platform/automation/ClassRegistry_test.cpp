#include "automation/ClassRegistry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

namespace fs = std::filesystem;

// Without a locator of its own, CreateObject finds a class through the registry store's class
// key, the way an installed in-process server is found.
TEST(ClassRegistry, StoreClassKeysServeWhenNoLocatorIsInstalled) {
  std::string folder = (fs::temp_directory_path() / "qrn-classes-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string store = folder + "/registry.ini";
  std::ofstream(store) << "[HKEY_CLASSES_ROOT\\Store.Echo]\n"
                          "Library=" QZLB27_TESTLIB_DIR
                          "/AutomationTestLib.dll\n"
                          "Factory=CreateEcho\n"
                          "[HKEY_CLASSES_ROOT\\Store.NoEntry]\n"
                          "Library=" QZLB27_TESTLIB_DIR
                          "/AutomationTestLib.dll\n"
                          "Factory=Missing\n";
  ::setenv("QRN_REGISTRY", store.c_str(), 1);
  automation::SetClassLocator({});

  automation::Variant echo = automation::CreateOleObject("store.echo");
  EXPECT_EQ(echo.Call("ClassName").AsAnsi(), "store.echo");
  EXPECT_EQ(echo.Call("Twice", {21}).AsInteger(), 42);
  EXPECT_THROW(automation::CreateObject("Store.NoEntry"), automation::Error);
  EXPECT_THROW(automation::CreateObject("Store.Unknown"), automation::Error);

  // An installed locator takes the place of the store.
  automation::SetClassLocator(
      [](std::string_view) -> std::optional<automation::ClassLocation> { return std::nullopt; });
  EXPECT_THROW(automation::CreateObject("Store.Echo"), automation::Error);
  automation::SetClassLocator({});

  ::unsetenv("QRN_REGISTRY");
  fs::remove_all(folder);
}

// A library whose initialisers register a class and load another library while CreateObject
// loads it: no lock of the registry or the loader may be held across that load.
TEST(ClassRegistry, ALibraryMayRegisterClassesWhileItLoads) {
  automation::SetClassLocator(
      [](std::string_view name) -> std::optional<automation::ClassLocation> {
        if (automation::SameName(name, "SelfReg.Outer"))
          return automation::ClassLocation{QZLB27_TESTLIB_DIR "/AutomationSelfRegLib.dll",
                                           "CreateOuter"};
        return std::nullopt;
      });
  auto created =
      std::async(std::launch::async, [] { return automation::CreateOleObject("SelfReg.Outer"); });
  if (created.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "loading a self-registering library deadlocked\n");
    std::_Exit(1);
  }
  automation::Variant outer = created.get();
  EXPECT_TRUE(outer.Call("HelperLoaded").AsBoolean());
  EXPECT_EQ(automation::CreateOleObject("SelfReg.Inner").Call("Name").AsAnsi(), "inner");
  automation::SetClassLocator({});
  automation::UnregisterClass("SelfReg.Inner");
}

}  // namespace

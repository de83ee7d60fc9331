/*
 * Tests for name-based calls on dispatch objects, the class registry that creates objects by class
 * name, and loading of shared libraries. Counter is a DispatchTable that the tests drive through
 * Variant::Call, Get and Set. CtypeLocale switches the C library's character-type locale for one
 * scope, so name comparison can be checked under locales that fold letters differently. The
 * registry tests install a factory or a locator, create objects, then remove the factory or
 * locator so later tests start without them.
 */
#include "automation/Dispatch.h"

#include <gtest/gtest.h>

#include <clocale>

#include "automation/ClassRegistry.h"
#include "automation/DynamicLibrary.h"

namespace automation {
namespace {

// A counter object with one method that writes back its by-reference argument.
class Counter : public DispatchTable {
 public:
  // Value can be read and written, Name can only be read, and Next is a method whose result is
  // true while its new count goes out through argument 0.
  Counter() {
    DefineProperty(
        "Value", [this] { return Variant(value_); },
        [this](const Variant& v) { value_ = v.AsInteger(); });
    DefineProperty("Name", [] { return Variant("counter"); });
    DefineMethod("Next", [this](CallArgs a) {
      // a[0] throws "Parameter not optional" when Next is called with no arguments, which
      // RefusedCallsThrowClearErrors relies on.
      a[0] = ++value_;  // the new number goes back through the first argument
      return Variant(true);
    });
  }

 private:
  // Starts at 0 so a fresh object reads 0, which the registry test uses to tell two created
  // objects apart.
  int value_ = 0;
};

// Every name is used in a different case from its definition, so the lookup must fold ASCII
// letters.
TEST(Dispatch, CallsAndPropertiesByNameIgnoringCase) {
  Variant counter(std::make_shared<Counter>());
  counter.Set("value", 41);
  EXPECT_EQ(counter.Get("VALUE").AsInteger(), 41);
  Variant args[] = {Variant()};
  const bool byRef[] = {true};
  // The span overload passes the caller's own array, and byRef marks argument 0, so the value Next
  // writes lands in args[0]: 41 becomes 42.
  EXPECT_TRUE(counter.Call("next", args, byRef).AsBoolean());
  EXPECT_EQ(args[0].AsInteger(), 42);
  // Name is defined only as a property, and the test expects a method call to reach its getter.
  EXPECT_EQ(counter.Call("Name").AsAnsi(), "counter");  // a property read as a method call
}

// Sets LC_CTYPE for the life of a test; Qt programs take it from the user's environment.
class CtypeLocale {
 public:
  // The name setlocale returns is copied at once, because a later setlocale call may overwrite the
  // buffer it points into.
  explicit CtypeLocale(const char* name) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    saved_ = old ? old : "C";
    // A locale that is not installed leaves ok_ false and the locale unchanged, and the test loop
    // then skips that name.
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool Ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(Dispatch, NamesFoldAsciiLettersOnlyUnderEveryLocale) {
  // The "C" entry checks that the same results hold without any national locale.
  for (const char* name : {"tr_TR", "tr_TR.ISO-8859-9", "de_DE", "de_DE.ISO-8859-1", "C"}) {
    CtypeLocale locale(name);
    if (!locale.Ok()) continue;
    // Turkish folds "I" to a dotless "i"; names must not follow it.
    EXPECT_TRUE(SameName("FILEINFO", "fileinfo")) << name;
    EXPECT_TRUE(SameName("OnInit", "ONINIT")) << name;
    // Latin-1 folds 0xC4 and 0xE4, which are also GBK bytes ("\xC4\xE3" is a character).
    EXPECT_FALSE(SameName("\xC4\xE3", "\xE4\xE3")) << name;
    // Bytes above 0x7F order as raw bytes without folding: the first is less than the second in
    // one direction only.
    EXPECT_FALSE(NameLess{}("\xE4", "\xC4")) << name;
    EXPECT_TRUE(NameLess{}("\xC4", "\xE4")) << name;
    // Neither argument orders before the other, so the two are the same key in the std::map of
    // DispatchTable.
    EXPECT_FALSE(NameLess{}("Item", "ITEM")) << name;
    DispatchTable table;
    table.DefineMethod("Initialise", [](CallArgs) { return Variant(7); });
    EXPECT_EQ(table.Invoke("INITIALISE", InvokeKind::Method, {}).AsInteger(), 7) << name;
    // The "True" and "False" texts are matched by Variant::AsBoolean through os::SameText, so they
    // must also match under every locale.
    EXPECT_TRUE(Variant("TRUE").AsBoolean()) << name;
    EXPECT_FALSE(Variant("FALSE").AsBoolean()) << name;
  }
}

// Each case pairs a refused call with the exact text of the automation::Error it must throw.
TEST(Dispatch, RefusedCallsThrowClearErrors) {
  Variant counter(std::make_shared<Counter>());
  struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { counter.Call("Missing"); }, "Method 'Missing' not supported by automation object"},
      {[&] { counter.Set("Name", "x"); }, "Property 'Name' is read only"},
      {[&] { counter.Call("Next"); }, "Parameter not optional"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Class names are matched without regard to case when registering, creating and unregistering.
TEST(ClassRegistry, CreatesRegisteredClassesByName) {
  RegisterClass("Test.Counter", [] { return std::make_shared<Counter>(); });
  Variant a = CreateOleObject("test.counter");
  Variant b = CreateOleObject("Test.Counter");
  a.Set("Value", 5);
  EXPECT_EQ(b.Get("Value").AsInteger(), 0);  // each call makes a new object
  // Once the factory is removed under a differently cased name, creating the class fails.
  UnregisterClass("TEST.COUNTER");
  EXPECT_THROW(CreateObject("Test.Counter"), Error);
}

TEST(ClassRegistry, UnknownClassIsAnInvalidClassString) {
  try {
    CreateObject("No.Such");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Invalid class string: No.Such");
  }
}

// The locator maps a class name to a library file and an entry name, and returns nullopt for
// unknown names.
TEST(ClassRegistry, LocatorFindsAFactoryInALibrary) {
  SetClassLocator([](std::string_view name) -> std::optional<ClassLocation> {
    if (SameName(name, "Lib.Echo"))
      return ClassLocation{QZLB27_TESTLIB_DIR "/AutomationTestLib.dll", "CreateEcho"};
    if (SameName(name, "Lib.NoEntry"))
      return ClassLocation{QZLB27_TESTLIB_DIR "/AutomationTestLib.dll", "Missing"};
    if (SameName(name, "Lib.NoLib")) return ClassLocation{"/nowhere/Nothing.dll", "Create"};
    return std::nullopt;
  });
  Variant echo = CreateOleObject("Lib.Echo");
  EXPECT_EQ(echo.Call("ClassName").AsAnsi(), "Lib.Echo");
  EXPECT_EQ(echo.Call("twice", {21}).AsInteger(), 42);
  // A library that lacks the named entry and a library file that does not exist both make creation
  // throw.
  EXPECT_THROW(CreateObject("Lib.NoEntry"), Error);
  EXPECT_THROW(CreateObject("Lib.NoLib"), Error);
  // Clearing the locator makes Lib.Echo unknown again, so this test leaves no locator for others.
  SetClassLocator({});
  EXPECT_THROW(CreateObject("Lib.Echo"), Error);
}

// The test expects a name ending in .DLL or .dll to load the system's shared-object file, and the
// error text to name the .so file that was looked for.
TEST(DynamicLibrary, LoadsByTheSystemsNameAndFindsEntries) {
  auto lib = DynamicLibrary::Load(QZLB27_TESTLIB_DIR "/AutomationTestLib.DLL");
  auto addOne = lib->EntryAs<int(int)>("AddOne");
  ASSERT_NE(addOne, nullptr);
  EXPECT_EQ(addOne(1), 2);
  EXPECT_EQ(lib->Entry("NoSuchEntry"), nullptr);
  std::string error;
  EXPECT_EQ(DynamicLibrary::TryLoad("NoSuchLibrary.dll", &error), nullptr);
  EXPECT_NE(error.find("NoSuchLibrary.so"), std::string::npos) << error;
  EXPECT_THROW(DynamicLibrary::Load("NoSuchLibrary"), Error);
}

// The first directory does not exist and is passed over, so the library is found in the second and
// FileName reports the full .so path.
TEST(DynamicLibrary, SearchesTheLibraryPath) {
  setenv("QZLB27_LIBRARY_PATH", "/nowhere:" QZLB27_TESTLIB_DIR, 1);
  auto lib = DynamicLibrary::TryLoad("AutomationTestLib.dll");
  unsetenv("QZLB27_LIBRARY_PATH");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->FileName(), QZLB27_TESTLIB_DIR "/AutomationTestLib.so");
}

}  // namespace
}  // namespace automation

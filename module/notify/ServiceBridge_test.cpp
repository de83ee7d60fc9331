// The module's side of the web-service bridge: the request document, the result file, the call
// through a scripted bridge library, and the preparation of answers for parsing.
#include "notify/ServiceBridge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/ModuleRelease.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "testdata/ScriptedBridge.h"
#include "toolkit/Dialogs.h"
#include "xml/XmlUtils.h"

namespace {

namespace fs = std::filesystem;

// The fixed pieces, blanks between elements included, must come out exactly; only the locale
// differs, and both the unknown page "437" and the empty page fall to "ch_US".
TEST(PortalRequest, ByteForByteForEachSystemCodePage) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request>   <Access>     <Authentication "
      "user=\"DS\" password=\"\"/>     <Connection application=\"KORVEL\" source=\"\"/>     "
      "<Organization name=\"DEMO\"/>     <Locale language=\"";
  const std::string tail = "\"/>   </Access>   <RequestContent/> </Request>";
  struct {
    const char* codePage;
    const char* locale;
  } cases[] = {{"936", "zh_CN"}, {"950", "zh_TW"}, {"437", "ch_US"}, {"", "ch_US"}};
  for (const auto& k : cases)
    EXPECT_EQ(PortalRequestText("DS", "DEMO", k.codePage), head + k.locale + tail) << k.codePage;
}

TEST(PortalRequest, UserAndCompanyCannotBreakTheDocument) {
  const std::string request = PortalRequestText("a\"b<c", "x&y", "936");
  // Checked on the text itself, because a parser would also accept other escapings; this pins
  // "&quot;" and "&lt;".
  EXPECT_NE(request.find("user=\"a&quot;b&lt;c\""), std::string::npos) << request;
  // Parsing the request back proves the document stays well formed and the escapes decode to the
  // original characters.
  const xml::Document parsed = xml::LoadXmlText(request);
  EXPECT_EQ(xml::GetAttrText(parsed.SelectSingleNode("//Authentication"), "user"), "a\"b<c");
  EXPECT_EQ(xml::GetAttrText(parsed.SelectSingleNode("//Organization"), "name"), "x&y");
}

// The name is built from local time, so the zone is forced to UTC to make the stamp predictable,
// and it is put back afterwards for the other tests.
TEST(ResultFile, NameOfTheCallsLocalTime) {
  // The text from getenv is copied before setenv, which may replace the storage it points to.
  const char* saved = getenv("TZ");
  const std::string previous = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2024-03-05 06:07:08.009 UTC
  const std::string name = ServiceResultFileName(1709618828009LL);
  // 1709618828009 ms is 06:07:08 UTC with 9 ms over, giving "20240305060708" and then "009". The
  // expectation joins the folder and "~Korvel_" without a separator, so GetTempDirectory is
  // expected to end in one.
  EXPECT_EQ(name, GetTempDirectory() + "~Korvel_20240305060708009.tmp");
  // An absent TZ is removed again rather than set to an empty text.
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Each case traces one branch. A missing declaration gets the GB2312 one in front, and a
// declaration without encoding gets the encoding inserted before "?>". An existing document type
// suppresses the entity definition, and declared encodings and line breaks stay in place.
TEST(FixXmlHeader, Cases) {
  const std::string dt = "<!DOCTYPE SC[<!ENTITY stdd \"&amp;stdd;\">]>";
  const std::string gb = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  struct {
    const char* name;
    std::string text;
    std::string fixed;
  } cases[] = {
      {"no declaration", "<Response/>", gb + dt + "<Response/>"},
      {"no declaration, own document type", "<!DOCTYPE R><R/>", gb + "<!DOCTYPE R><R/>"},
      {"declaration without encoding", "<?xml version=\"1.0\"?><R/>",
       "<?xml version=\"1.0\" encoding=\"GB2312\"?>" + dt + "<R/>"},
      {"own encoding kept", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R/>\r\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + dt + "\r\n<R/>\r\n"},
      {"everything there", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE R><R/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE R><R/>"},
      {"letter case ignored", "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?><R/>",
       "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>" + dt + "<R/>"},
      // Blanks in front of the declaration do not move the insertions off the declaration.
      {"blanks in front", "\r\n  <?xml version=\"1.0\"?><R/>",
       "\r\n  <?xml version=\"1.0\" encoding=\"GB2312\"?>" + dt + "<R/>"},
      {"empty", "", gb + dt},
  };
  for (const auto& k : cases) EXPECT_EQ(FixXmlHeader(k.text), k.fixed) << k.name;
}

// Without the document type that FixXmlHeader adds, "&stdd;" would be an undeclared entity; the
// added definition expands it to "&amp;stdd;", which reads back as the text "&stdd;".
TEST(LoadServiceXml, EntityStddReadsAsTextAndDeclaredEncodingsAreHonoured) {
  const xml::Document status =
      LoadServiceXml("<Response><Status code=\"7\" Description=\"a&stdd;b\"/></Response>");
  EXPECT_EQ(xml::GetAttrText(status.SelectSingleNode("//Status[@Description]"), "Description"),
            "a&stdd;b");
  // A UTF-8 answer becomes the module's GB text; an answer without declaration is read as GB.
  const xml::Document utf8 = LoadServiceXml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Field name=\"Name\" value=\"王建国\"/></R>");
  EXPECT_EQ(xml::GetAttrText(utf8.SelectSingleNode("//Field"), "value"), Gbk("王建国"));
  // The input is GB bytes; only the GB2312 declaration that FixXmlHeader adds lets them be read as
  // such.
  const xml::Document gbk = LoadServiceXml(Gbk("<R><Field name=\"Name\" value=\"王建国\"/></R>"));
  EXPECT_EQ(xml::GetAttrText(gbk.SelectSingleNode("//Field"), "value"), Gbk("王建国"));
  // No XML at all: a document without root, no exception.
  EXPECT_TRUE(LoadServiceXml("Internal Server Error").DocumentElement().IsNull());
}

// Each test program has a temporary folder of its own: result files are named by the
// millisecond, and a test program running beside this one may take a name this one has just
// given back.
class Invoke : public testing::Test {
 protected:
  // mkdtemp fills in "XXXXXX" in place, hence the writable buffer; when it fails, folder_ stays
  // empty, TMPDIR is left alone and the shared folder is used.
  Invoke() {
    std::string pattern = (fs::temp_directory_path() / "notify-invoke-XXXXXX").string();
    if (const char* made = ::mkdtemp(pattern.data())) folder_ = made;
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    if (!folder_.empty()) ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  // TMPDIR is restored first, then the folder goes; the error_code overload keeps a failed removal
  // from throwing out of the destructor.
  ~Invoke() override {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code error;
    if (!folder_.empty()) fs::remove_all(folder_, error);
  }

  // The scripted library stands in for the bridge; its wrapper's destructor puts "Xelcall.dll"
  // back, so a name a test sets does not outlive it.
  ScriptedBridge bridge;
  toolkit::ScriptedDialogRunner dialogs;

 private:
  std::string folder_;
  // Empty when TMPDIR was unset, so the destructor unsets it instead of setting an empty value.
  std::optional<std::string> previous_;
};

TEST_F(Invoke, ThereIsABridgeIn90Only) {
  // 7.0 has no web-service bridge: its call answers as without the library, calling nothing.
  struct {
    TModuleRelease release;
    std::string result;
    int calls;
  } cases[] = {{TModuleRelease::Release90, "<a/>\r\n", 1}, {TModuleRelease::Release70, "", 0}};
  for (const auto& c : cases) {
    TReleaseScope release(c.release);
    // The call counter runs across the whole test, so each iteration compares against its own
    // starting count.
    const int before = bridge.Calls();
    bridge.Answer("<a/>");
    EXPECT_EQ(InvokeServiceMethod("a", "m", "r"), c.result) << ReleaseName(c.release);
    EXPECT_EQ(bridge.Calls() - before, c.calls) << ReleaseName(c.release);
  }
}

// Lines end at "\n", "\r\n" or a lone "\r", and each comes back with "\r\n". An empty line stays
// empty, and a last line without an ending still gets one. An empty file gives "" rather than
// "\r\n".
TEST_F(Invoke, AnswerLinesEndInCrLfAndTheFileGoes) {
  struct {
    std::string answer;
    std::string result;
  } cases[] = {{"<a>\n<b/>\r\n</a>", "<a>\r\n<b/>\r\n</a>\r\n"},
               {"<a/>\n", "<a/>\r\n"},
               {"one\rtwo\n\nthree", "one\r\ntwo\r\n\r\nthree\r\n"},
               {"", ""}};
  for (const auto& k : cases) {
    bridge.Answer(k.answer);
    EXPECT_EQ(InvokeServiceMethod("http://127.0.0.1:1/portal", "PORTAL.getAllUser", "<Request/>"),
              k.result);
    EXPECT_EQ(bridge.Argument(0), "http://127.0.0.1:1/portal");
    EXPECT_EQ(bridge.Argument(1), "PORTAL.getAllUser");
    EXPECT_EQ(bridge.Argument(2), "<Request/>");
    const std::string file = bridge.Argument(3);
    // rfind from position 0 is a prefix test: the result file lies in the temporary folder under
    // the "~Korvel_" name.
    EXPECT_EQ(file.rfind(GetTempDirectory() + "~Korvel_", 0), 0u) << file;
    // The scripted bridge lstats the file on arrival, so 0600 shows that it already existed as a
    // regular, owner-only file.
    EXPECT_EQ(bridge.FileMode(), 0600) << "made before the call, for its owner only";
    EXPECT_FALSE(fs::exists(file)) << "deleted after reading";
  }
  EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(Invoke, FailedCallRaisesTheBridgesReason) {
  bridge.Answer("", 3, "http://127.0.0.1:1/portal/PORTAL.getAllUser: Couldn't connect to server");
  try {
    InvokeServiceMethod("http://127.0.0.1:1/portal", "PORTAL.getAllUser", "<Request/>");
    ADD_FAILURE() << "no error";
  } catch (const automation::Error& error) {
    EXPECT_STREQ(error.what(),
                 "http://127.0.0.1:1/portal/PORTAL.getAllUser: Couldn't connect to server");
  }
  // The result file of the failed call is deleted too.
  EXPECT_FALSE(fs::exists(bridge.Argument(3)));
  // An empty reason still fails the call: the nonzero code alone decides.
  bridge.Answer("", 4, "");
  EXPECT_THROW(InvokeServiceMethod("a", "m", "r"), automation::Error);
}

TEST_F(Invoke, WithoutBridgeOrEntryNothingIsCalledOrShown) {
  for (const char* library : {"NoSuchBridge.dll", "Varirodizu.dll"}) {
    SetBridgeLibraryName(library);
    EXPECT_EQ(InvokeServiceMethod("http://127.0.0.1:1/portal", "PORTAL.getAllUser", "<R/>"), "")
        << library;
  }
  EXPECT_EQ(bridge.Calls(), 0);
  EXPECT_TRUE(dialogs.Shown().empty());
}

// A clock that stands still at one millisecond for its first reading, then moves on.
long long stepped_time = 0;
// Answers the current value and then moves it on, so the first two readings are 1709618828009 and
// 1709618828010.
long long SteppedClock() {
  return stepped_time++;
}

// A symbolic link is planted under the first reading's name; the call must move to the next
// millisecond's name and leave the link and its target untouched.
TEST_F(Invoke, TakenNameOrPlantedLinkIsNeverOpened) {
  stepped_time = 1709618828009LL;
  // Computed from the value itself, so building this name takes no clock reading.
  const std::string planted = ServiceResultFileName(stepped_time);
  const fs::path victim = fs::temp_directory_path() / "notify-victim.txt";
  std::ofstream(victim) << "keep me";
  fs::remove(planted);
  fs::create_symlink(victim, planted);
  SetServiceClock(&SteppedClock);
  bridge.Answer("<answer/>");
  EXPECT_EQ(InvokeServiceMethod("a", "m", "r"), "<answer/>\r\n");
  SetServiceClock(nullptr);
  EXPECT_NE(bridge.Argument(3), planted) << "the next name was taken";
  std::ifstream in(victim);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_TRUE(fs::is_symlink(planted)) << "someone else's link stays where it is";
  fs::remove(planted);
  fs::remove(victim);
}

// The last argument is a lowercase "t", which checks that letter case is ignored.
std::vector<std::string> TracedArguments() {
  return {"/opt/qrn/qzlb27-host", "--company", "DEMO", "t"};
}

TEST_F(Invoke, LastArgumentTStopsTheCallWithATraceBox) {
  SetProgramArgumentsSource(&TracedArguments);
  bridge.Answer("<a/>");
  EXPECT_EQ(InvokeServiceMethod("a", "m", "r"), "<a/>\r\n");
  SetProgramArgumentsSource(nullptr);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Text, Gbk("跟踪测试中断!可在此时设置Dll之Modules。点\"OK\"继续。"));
  EXPECT_EQ(bridge.Calls(), 1) << "the call goes on after the box";
  // Cleared so the next check sees only what the second call shows.
  dialogs.Clear();
  EXPECT_EQ(InvokeServiceMethod("a", "m", "r"), "<a/>\r\n");
  EXPECT_TRUE(dialogs.Shown().empty()) << "the test program's own arguments end otherwise";
}

}  // namespace

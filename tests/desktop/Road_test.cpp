// The road of one job as a person walks it on a real X server, once with the mouse and once with
// the keyboard alone: a document typed and picked with the lookup, a periodic job every 2 weeks
// on Monday ending after 5 runs, a portal user as recipient, a scheme saved and reopened, the job
// queued; then another document processed at once. Beside it: Tab through the periodic page
// changes nothing, the signed-on company bounds the documents, and two direct runs from one
// window report each its own document. The road of release 7.0, by the mouse and by the
// keyboard alone: a weekly job (no hourly kind offered) with the notification switches of the
// system page, queued, kept with its notification mode and telling its user after its run; then
// a direct run that tells nobody through the job server, shows its completion box and gives the
// focus back to its button.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "ModuleWindow.h"

namespace desktop {
namespace {

const std::string kPicked = "3501-20261211001";     // picked with the lookup and queued
const std::string kSecondPick = "3501-20261210002";  // picked to be replaced by the scheme
const std::string kDirect = "3501-20261210001";     // processed at once
const std::string kOtherCompany = "3511-20261202001";  // a document of DEMO2, unconfirmed

class RoadTest : public ModuleWindowTest {
 protected:
  std::string Confirmed(const std::string& document) {
    db::Statement row = install.Erp().Query(
        "SELECT TI009 FROM PURTI WHERE TI001 = :T AND TI002 = :N",
        {{"T", document.substr(0, 4)}, {"N", document.substr(5)}});
    return row.Next() ? row.AsString("TI009") : "";
  }
  // The jobs of the store: kind, state, receivers, by job number.
  struct Job {
    std::string number, kind, state, receivers, dueAt;
  };
  std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    db::Statement row = install.Store().Query(
        "SELECT JOBNO, KIND, STATE, RECEIVERS, DUEAT FROM JSJOB ORDER BY JOBNO");
    while (row.Next()) {
      jobs.push_back({row.AsString("JOBNO"), row.AsString("KIND"), row.AsString("STATE"),
                      row.AsString("RECEIVERS"), row.AsString("DUEAT")});
    }
    return jobs;
  }
  // The job's request decoded (qzlb27-tool jobs show --json).
  std::string JobInWords(const std::string& job) {
    const fs::path tool = fs::path(QZLB27_BUILD_DIR) / "bin" / "qzlb27-tool";
    return screen.Run({tool.string(), "jobs", "show", job, "--store",
                       (install.root / "JobServer.db").string(), "--json"});
  }

  // Clicks the up arrow of a spin edit `times` times.
  void SpinUp(const std::string& name, int times) {
    const auto w = Now().Widget(name);
    ASSERT_TRUE(w) << name << " is not shown\n" << Now().Text();
    for (int i = 0; i < times; ++i) {
      screen.ClickAt(w->rect.x + w->rect.w - 6, w->rect.y + w->rect.h / 4);
      std::this_thread::sleep_for(milliseconds(150));
    }
  }
  // Picks an item of a drop-down list with the mouse.
  void ChooseInList(const std::string& name, const std::string& item) {
    ASSERT_TRUE(host->Click(name));
    TSnapshot s;
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& x) { return x.CellWithText(item).has_value(); },
                              &s))
        << "the list " << name << " shows no " << item << "\n"
        << s.Text();
    const auto cell = s.CellWithText(item);
    screen.ClickAt(cell->rect.CentreX(), cell->rect.CentreY());
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& x) {
      const auto w = x.Widget(name);
      return w && w->text == item;
    })) << Now().Text();
  }
  // Picks a document in the lookup window with the mouse (a double click on its number).
  // A message over the lookup window that has just opened (the document field's check run as
  // the focus went to the lookup) is a fault; it is answered so that the road goes on.
  void ExpectNoMessageOverTheLookup(const std::string& answerKey) {
    std::this_thread::sleep_for(milliseconds(500));
    const std::string message = Now().MessageText();
    if (message.empty()) return;
    ADD_FAILURE() << "opening the lookup showed the message \"" << message << "\"";
    Picture("message-over-lookup");
    if (answerKey.empty()) {
      host->ClickMessageButton("");
    } else {
      Keys({answerKey});
    }
    host->WaitFor([](const TSnapshot& x) { return x.WindowsOfClass("QMessageBox").empty(); });
  }
  void PickWithMouse(const std::string& document) {
    ASSERT_TRUE(host->Click("F2Button2"));
    ASSERT_TRUE(host->WaitForWindow(kLookup)) << Now().Text();
    ExpectNoMessageOverTheLookup("");
    TSnapshot s;
    ASSERT_TRUE(host->WaitFor(
        [&](const TSnapshot& x) { return x.CellWithText(document.substr(5), "grdRows").has_value(); },
        &s))
        << "the lookup lists no " << document << "\n"
        << s.Text();
    const auto cell = s.CellWithText(document.substr(5), "grdRows");
    screen.DoubleClickAt(cell->rect.CentreX(), cell->rect.CentreY());
    ASSERT_TRUE(host->WaitForWindowGone(kLookup))
        << "the lookup stayed; a message over it: \"" << Now().MessageText() << "\"\n"
        << Now().Text();
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& x) {
      const auto w = x.Widget("me01", kModule);
      return w && w->text == document;
    })) << Now().Text();
  }
  // Picks a document in the lookup window with the keyboard (F2, its number typed in the filter,
  // Enter); the focus is in the document field.
  void PickWithKeys(const std::string& document) {
    Keys({"F2"});
    ASSERT_TRUE(host->WaitForWindow(kLookup)) << Now().Text();
    ExpectNoMessageOverTheLookup("Return");
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kLookup; }))
        << "the lookup has no keyboard; a message over it: \"" << Now().MessageText() << "\"\n"
        << Now().Text();
    Type(document.substr(5));
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& x) {
      return x.CellWithText(document.substr(5), "grdRows").has_value();
    })) << Now().Text();
    Keys({"Return"});
    ASSERT_TRUE(host->WaitForWindowGone(kLookup)) << Now().Text();
    ASSERT_TRUE(host->WaitFor([&](const TSnapshot& x) {
      const auto w = x.Widget("me01", kModule);
      return w && w->text == document;
    })) << Now().Text();
  }
  // Waits for the message box, checks it names `document`, and answers it with `answer`.
  std::string AnswerMessage(const std::string& answer_key = "") {
    const std::string text = host->WaitForMessage();
    Picture("message");
    if (answer_key.empty()) {
      host->ClickMessageButton("");
    } else {
      Keys({answer_key});
    }
    host->WaitFor([](const TSnapshot& s) { return s.WindowsOfClass("QMessageBox").empty(); });
    return text;
  }

  // On the periodic page, by keys alone: an arrow key moves from "every day" to the next choice
  // of the group, the space bar chooses it.
  void ChooseEveryWeekByKeys() {
    ASSERT_TRUE(TabTo("rdoEveryday")) << TabPath << "\n" << Now().Text();
    Keys({"Right", "space"});
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
      const auto w = x.Widget("rdoEveryWeek");
      return w && w->Has('c');
    })) << "every week chosen by the keyboard\n"
        << Now().Text();
  }

  // What both roads check at their end: the periodic job queued with its period, range and
  // recipient, the other document confirmed by its direct run, the scheme stored.
  void ExpectTheRoadsEffects(const std::string& scheme) {
    EXPECT_EQ(install.Erp()
                  .QueryValue("SELECT COUNT(*) FROM GENES WHERE NCONDITION = :N", {{"N", scheme}})
                  .AsInteger(),
              1)
        << "the scheme " << scheme << " is stored";
    const std::vector<Job> jobs = Jobs();
    const Job* periodic = nullptr;
    const Job* direct = nullptr;
    for (const Job& job : jobs) {
      if (job.kind == "P") periodic = &job;
      if (job.kind == "D") direct = &job;
    }
    ASSERT_NE(periodic, nullptr) << "no periodic job was queued";
    EXPECT_NE(periodic->receivers.find("ID=\"0002\""), std::string::npos) << periodic->receivers;
    EXPECT_NE(periodic->receivers.find("Type=\"5\""), std::string::npos)
        << "a portal user: " << periodic->receivers;
    // Every 2 weeks on Monday: the first run falls on a Monday.
    ASSERT_GE(periodic->dueAt.size(), 8u) << periodic->dueAt;
    std::string digits;
    for (char c : periodic->dueAt) {
      if (c >= '0' && c <= '9') digits += c;
    }
    ASSERT_GE(digits.size(), 8u) << periodic->dueAt;
    std::tm due{};
    due.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
    due.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
    due.tm_mday = std::stoi(digits.substr(6, 2));
    due.tm_hour = 12;
    std::mktime(&due);
    EXPECT_EQ(due.tm_wday, 1) << "the first run " << periodic->dueAt << " is a Monday";
    const std::string words = JobInWords(periodic->number);
    EXPECT_NE(words.find(kPicked.substr(0, 4) + kPicked.substr(5)), std::string::npos) << words;
    EXPECT_TRUE(std::regex_search(words, std::regex(R"("spec":\[1,\["?2"?,1\]\])")))
        << "every 2 weeks on Monday: " << words;
    EXPECT_NE(words.find(R"("range":"runs")"), std::string::npos) << words;
    EXPECT_NE(words.find(R"("count":5)"), std::string::npos) << "after 5 runs: " << words;
    ASSERT_NE(direct, nullptr) << "no direct run was registered";
    EXPECT_EQ(Confirmed(kDirect), "Y") << "the document processed at once";
    EXPECT_EQ(Confirmed(kPicked), "N") << "the periodic job has not run yet";
    std::cout << "The periodic job: " << words << "\n";
  }
};

// Release 7.0's road, once for each pair of hands: the switches each road turns on and the
// notification mode the job server must keep for them (both modes tell the submitting user).
struct Hands70 {
  const char* name;
  bool byKeys;
  bool alarm, pager;  // chkAlarm "显示讯息", chkDsPager "B.B.CALL"
  int notifyMode;
};
void PrintTo(const Hands70& h, std::ostream* os) { *os << h.name; }

class Release70RoadTest : public RoadTest, public testing::WithParamInterface<Hands70> {
 protected:
  void SetUp() override {
    release = "7.0";
    RoadTest::SetUp();
  }
  // Presses a control with the hands of this road: a click, or the keyboard alone.
  void Press(const std::string& name) {
    if (GetParam().byKeys) {
      ASSERT_TRUE(PressByKeyboard(name)) << name << " is not reached by keys: " << TabPath << "\n"
                                         << Now().Text();
    } else {
      ASSERT_TRUE(host->Click(name)) << name << " is not shown\n" << Now().Text();
    }
  }
  int Tasks(const std::string& where = "1 = 1") {
    return static_cast<int>(
        install.Erp().QueryValue("SELECT COUNT(*) FROM ADMTC WHERE " + where).AsInteger());
  }
};

// Today's weekday (0 Sunday, as the weekday list counts) and its name in the list: a weekly job
// on today's weekday runs as soon as it is queued.
int TodaysWeekday() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_wday;
}
const std::vector<std::string> kWeekdays = {"星期日", "星期一", "星期二", "星期三",
                                            "星期四", "星期五", "星期六"};

TEST_P(Release70RoadTest, WeeklyJobWithItsSwitchesThenADirectRun) {
  const Hands70& hands = GetParam();
  Open();
  ASSERT_TRUE(Eventually([&] { return host->Facts("Release") == std::vector<std::string>{"7.0"}; }))
      << host->Output();

  // The document.
  if (hands.byKeys) {
    ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
    Type(kPicked.substr(0, 4) + kPicked.substr(5));
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
      const auto w = x.Widget("me01", kModule);
      return w && w->text == kPicked;
    })) << Now().Text();
  } else {
    ASSERT_TRUE(host->Click("me01", kModule));
    Keys({"Home"});
    Type("3501");
    PickWithMouse(kPicked);
  }

  // Weekly on today's weekday; the page offers no hourly kind.
  Press("btnPeriod");
  ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  EXPECT_FALSE(Now().Widget("rbEveryHour").has_value()) << "an hourly kind offered\n" << Now().Text();
  const std::string today = kWeekdays[static_cast<size_t>(TodaysWeekday())];
  if (hands.byKeys) {
    ASSERT_NO_FATAL_FAILURE(ChooseEveryWeekByKeys());
    ASSERT_TRUE(TabTo("cboDayofWeek")) << TabPath << "\n" << Now().Text();
    Keys({"Home"});
    for (int i = 0; i < TodaysWeekday(); ++i) Keys({"Down"});
  } else {
    ASSERT_TRUE(host->Click("rdoEveryWeek"));
    ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.Widget("cboDayofWeek").has_value(); }));
    ChooseInList("cboDayofWeek", today);
  }
  EXPECT_TRUE(host->WaitFor([&](const TSnapshot& x) {
    const auto w = x.Widget("cboDayofWeek");
    return w && w->text == today;
  })) << Now().Text();
  EXPECT_TRUE(Checked("rdoEveryWeek")) << Now().Text();
  Picture("periodic");

  // The notification switches of the system page: reached by Tab (both hands go through them in
  // the order a person meets them) and turned on by the space bar or a click. The watch file
  // tells no check state of these boxes: the mode the job server keeps says which were on.
  if (hands.byKeys) {
    ASSERT_TRUE(ToPageByKeys(kSystemPage)) << Now().Text();
  } else {
    ASSERT_TRUE(host->ClickTab(kSystemPage));
    ASSERT_TRUE(WaitForPage(kSystemPage));
  }
  EXPECT_FALSE(Now().Widget("chkNotify").has_value()) << Now().Text();
  EXPECT_FALSE(Now().Widget("btnNotify").has_value()) << Now().Text();
  for (const auto& [name, on] : {std::pair<std::string, bool>{"chkAlarm", hands.alarm},
                                 std::pair<std::string, bool>{"chkDsPager", hands.pager}}) {
    ASSERT_TRUE(TabTo(name)) << TabPath << "\n" << Now().Text();
    if (!on) continue;
    if (hands.byKeys) {
      Keys({"space"});
    } else {
      ASSERT_TRUE(host->Click(name));
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
  Picture("switches");

  // Queued, the window kept open: the ▼ menu's item "(&B)".
  Press("btnSpd");
  TSnapshot s;
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.MenuItem("(&B)").has_value(); }, &s))
      << s.Text();
  if (hands.byKeys) {
    Keys({"b"});
  } else {
    const auto item = s.MenuItem("(&B)");
    screen.ClickAt(item->rect.CentreX(), item->rect.CentreY());
  }
  const std::string queued = AnswerMessage(hands.byKeys ? "Return" : "");
  EXPECT_NE(queued.find("作业已送出"), std::string::npos) << queued;

  // The job in the store with its notification mode; its run tells the submitting user.
  const Job* periodic = nullptr;
  const std::vector<Job> jobs = Jobs();
  for (const Job& job : jobs) {
    if (job.kind == "P") periodic = &job;
  }
  ASSERT_NE(periodic, nullptr) << "no periodic job was queued";
  const std::string words = JobInWords(periodic->number);
  std::cout << "The weekly job: " << words << "\n";
  EXPECT_TRUE(std::regex_search(
      words, std::regex("\"notifyMode\": ?" + std::to_string(hands.notifyMode) + "[,}]")))
      << "the notification mode kept with the job: " << words;
  EXPECT_TRUE(std::regex_search(words, std::regex(R"(\[1,\["?1"?,)" +
                                                  std::to_string(TodaysWeekday()) + R"(\]\])")))
      << "every week on today's weekday: " << words;
  const auto run = install.WaitForRun(periodic->number);
  ASSERT_TRUE(run) << install.DaemonLog();
  EXPECT_EQ(run->result, "S") << install.DaemonLog();
  EXPECT_EQ(Confirmed(kPicked), "Y") << "the weekly job's first run";
  const std::string itsTask = "TC002 = 'DS' AND TC006 = 'QZLB27 " + periodic->number + "'";
  EXPECT_TRUE(Eventually([&] { return Tasks(itsTask) == 1; }))
      << "mode " << hands.notifyMode << " leaves the user a task after the run\n"
      << install.DaemonLog();

  // Another document processed at once: the completion box, no task, the focus back on the button.
  const int tasks = Tasks();
  Press("btnPeriod");
  ASSERT_TRUE(WaitForPage(kFirstPage)) << Now().Text();
  if (hands.byKeys) {
    ASSERT_TRUE(TabTo("me01")) << TabPath << "\n" << Now().Text();
  } else {
    ASSERT_TRUE(host->Click("me01", kModule));
  }
  Keys({"Home", "shift+End"});
  Type(kDirect.substr(0, 4) + kDirect.substr(5));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("me01", kModule);
    return w && w->text == kDirect;
  })) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("btnQuery");
    return w && !w->Has('d');
  })) << "direct processing offered for the local job server with periodic runs off\n"
      << Now().Text();
  Press("btnQuery");
  const std::string done = AnswerMessage(hands.byKeys ? "Return" : "");
  EXPECT_NE(done.find("处理完毕"), std::string::npos) << done;
  EXPECT_NE(done.find(kDirect), std::string::npos) << done;
  EXPECT_TRUE(host->WaitForFocus("btnQuery")) << "the focus back on the button pressed\n"
                                              << Now().Text();
  EXPECT_EQ(host->WaitForMessage(seconds(2)), "")
      << "a message after the completion box: the document just confirmed was checked again";
  EXPECT_EQ(Confirmed(kDirect), "Y") << "the document processed at once";
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(Tasks(), tasks) << "the direct run wrote a task";
  Picture("after-direct-run");
}

INSTANTIATE_TEST_SUITE_P(Hands, Release70RoadTest,
                         testing::Values(Hands70{"Mouse", false, true, false, 2},
                                         Hands70{"KeyboardAlone", true, true, true, 4}),
                         [](const testing::TestParamInfo<Hands70>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RoadTest, TheWholeRoadWithTheMouse) {
  Open();
  // The document: its type typed, the rest picked with the magnifier.
  ASSERT_TRUE(host->Click("me01", kModule));
  Keys({"Home"});
  Type("3501");
  PickWithMouse(kPicked);

  // Periodic: every 2 weeks on Monday, ending after 5 runs.
  ASSERT_TRUE(host->Click("btnPeriod"));
  ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  ASSERT_TRUE(host->Click("rdoEveryWeek"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& s) { return s.Widget("meWeek").has_value(); }));
  SpinUp("meWeek", 1);
  ChooseInList("cboDayofWeek", "星期一");
  ASSERT_TRUE(host->Click("rbCycleRang_2"));
  SpinUp("meCycleRang_2", 4);
  EXPECT_EQ(TextOf("meWeek"), "2");
  EXPECT_EQ(TextOf("meCycleRang_2"), "5");
  EXPECT_TRUE(Checked("rbCycleRang_2"));
  Picture("periodic");

  // A portal user as the recipient.
  ASSERT_TRUE(host->ClickTab(kSystemPage));
  ASSERT_TRUE(WaitForPage(kSystemPage));
  ASSERT_TRUE(host->Click("chkNotify"));
  ASSERT_TRUE(host->Click("btnNotify"));
  ASSERT_TRUE(host->WaitForWindow(kRecipients)) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kRecipients; }));
  TSnapshot s;
  ASSERT_TRUE(
      host->WaitFor([](const TSnapshot& x) { return x.Cell("grReceive", 0, 0).has_value(); }, &s));
  auto cell = s.Cell("grReceive", 0, 0)->rect;
  screen.ClickAt(cell.CentreX(), cell.CentreY());
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(ClickCellButton(kRecipients)) << "no edit button in the recipient cell\n"
                                            << Now().Text();
  ASSERT_TRUE(host->WaitForWindow(kPortalPicker)) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kPortalPicker; }));
  ASSERT_TRUE(host->WaitFor(
      [](const TSnapshot& x) { return x.CellWithText("0002", "grUser").has_value(); }, &s))
      << s.Text();
  const auto user = s.CellWithText("0002", "grUser");
  screen.ClickAt(user->rect.CentreX(), user->rect.CentreY());
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto c = x.CellWithText("0002", "grUser");
    return c && c->Has('c');
  })) << "the click made the user current\n"
      << Now().Text();
  Picture("portal-picker");
  ASSERT_TRUE(host->Click("BitBtn1", kPortalPicker));
  ASSERT_TRUE(host->WaitForWindowGone(kPortalPicker));
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto c = x.Cell("grReceive", 0, 0);
    return c && c->text == "0002";
  })) << Now().Text();
  Picture("recipients");
  ASSERT_TRUE(host->Click("BitBtn1", kRecipients));
  ASSERT_TRUE(host->WaitForWindowGone(kRecipients)) << Now().Text();

  // The scheme saved, the document changed, the scheme reopened.
  ASSERT_TRUE(host->Click("btnInsert"));
  ASSERT_TRUE(host->WaitForWindow(kSchemeSave)) << Now().Text();
  ASSERT_TRUE(host->Click("edConName", kSchemeSave));
  Type("RoadByMouse");
  ASSERT_TRUE(host->Click("btnOk", kSchemeSave));
  ASSERT_TRUE(host->WaitForWindowGone(kSchemeSave)) << Now().Text();
  ASSERT_TRUE(host->ClickTab(kFirstPage));
  ASSERT_TRUE(host->Click("me01", kModule));
  PickWithMouse(kSecondPick);
  ASSERT_TRUE(host->WaitFor(
      [](const TSnapshot& x) { return x.CellWithText("RoadByMouse").has_value(); }, &s))
      << "the scheme is listed\n"
      << s.Text();
  const auto scheme = s.CellWithText("RoadByMouse");
  screen.ClickAt(scheme->rect.CentreX(), scheme->rect.CentreY());
  ASSERT_TRUE(host->Click("btnOpen"));
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("me01", kModule);
    return w && w->text == kPicked;
  })) << "the scheme brought its document back\n"
      << Now().Text();

  // Queued, the window kept open: the ▼ menu's second item.
  ASSERT_TRUE(host->Click("btnSpd"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.MenuItem("(&B)").has_value(); }, &s))
      << s.Text();
  Picture("ok-menu");
  const auto item = s.MenuItem("(&B)");
  screen.ClickAt(item->rect.CentreX(), item->rect.CentreY());
  const std::string queued = AnswerMessage();
  EXPECT_NE(queued.find("作业已送出"), std::string::npos) << queued;

  // Another document processed at once.
  ASSERT_TRUE(host->Click("btnPeriod"));
  ASSERT_TRUE(WaitForPage(kFirstPage)) << Now().Text();
  ASSERT_TRUE(host->Click("me01", kModule));
  PickWithMouse(kDirect);
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("btnQuery");
    return w && !w->Has('d');
  })) << Now().Text();
  ASSERT_TRUE(host->Click("btnQuery"));
  const std::string done = AnswerMessage();
  EXPECT_NE(done.find("处理完毕"), std::string::npos) << done;
  EXPECT_NE(done.find(kDirect), std::string::npos) << done;

  ExpectTheRoadsEffects("RoadByMouse");
}

TEST_F(RoadTest, TheWholeRoadWithTheKeyboardAlone) {
  Open();
  ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
  Type("3501");
  PickWithKeys(kPicked);

  // Periodic: every 2 weeks on Monday, ending after 5 runs.
  ASSERT_TRUE(PressByKeyboard("btnPeriod")) << "周期性 is not reached by keys\n" << Now().Text();
  ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  ASSERT_NO_FATAL_FAILURE(ChooseEveryWeekByKeys());
  ASSERT_TRUE(TabTo("meWeek")) << TabPath << "\n" << Now().Text();
  Keys({"ctrl+a"});
  Type("2");
  ASSERT_TRUE(TabTo("cboDayofWeek")) << TabPath << "\n" << Now().Text();
  Keys({"Down"});
  ASSERT_TRUE(TabTo("rbCycleRang_1")) << TabPath << "\n" << Now().Text();
  Keys({"Down", "space"});
  ASSERT_TRUE(TabTo("meCycleRang_2")) << TabPath << "\n" << Now().Text();
  Keys({"ctrl+a"});
  Type("5");
  Keys({"Tab"});
  EXPECT_EQ(TextOf("meWeek"), "2");
  EXPECT_EQ(TextOf("cboDayofWeek"), "星期一");
  EXPECT_EQ(TextOf("meCycleRang_2"), "5");
  EXPECT_TRUE(Checked("rbCycleRang_2")) << Now().Text();
  Picture("periodic");

  // A portal user as the recipient.
  ASSERT_TRUE(ToPageByKeys(kSystemPage)) << Now().Text();
  ASSERT_TRUE(TabTo("chkNotify")) << TabPath << "\n" << Now().Text();
  Keys({"space"});
  ASSERT_TRUE(PressByKeyboard("btnNotify")) << "the recipients button is not reached by keys\n"
                                            << Now().Text();
  ASSERT_TRUE(host->WaitForWindow(kRecipients)) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kRecipients; }));
  Keys({"F2"});
  ASSERT_TRUE(host->WaitForWindow(kPortalPicker)) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kPortalPicker; }));
  // The users stand in the order of their numbers: 0001, 0002, ...
  Keys({"Down"});
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto c = x.CellWithText("0002", "grUser");
    return c && c->Has('c');
  })) << "Down made the second user current\n"
      << Now().Text();
  Picture("portal-picker");
  Keys({"Return"});
  ASSERT_TRUE(host->WaitForWindowGone(kPortalPicker)) << Now().Text();
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto c = x.Cell("grReceive", 0, 0);
    return c && c->text == "0002";
  })) << Now().Text();
  Picture("recipients");
  ASSERT_TRUE(PressByKeyboard("BitBtn1")) << Now().Text();
  ASSERT_TRUE(host->WaitForWindowGone(kRecipients)) << Now().Text();

  // The scheme saved (Alt+S, Enter), the document changed, the scheme reopened (Alt+O).
  Keys({"alt+s"});
  ASSERT_TRUE(host->WaitForWindow(kSchemeSave)) << Now().Text();
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.ActiveWindow() == kSchemeSave; }));
  Type("RoadByKeys");
  Keys({"Return"});
  ASSERT_TRUE(host->WaitForWindowGone(kSchemeSave)) << Now().Text();
  ASSERT_TRUE(ToPageByKeys(kFirstPage)) << Now().Text();
  ASSERT_TRUE(TabTo("me01")) << TabPath << "\n" << Now().Text();
  Keys({"Home", "shift+End"});
  Type(kSecondPick.substr(0, 4));
  PickWithKeys(kSecondPick);
  ASSERT_TRUE(TabTo("lstCondition")) << TabPath << "\n" << Now().Text();
  Keys({"Home", "alt+o"});
  EXPECT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("me01", kModule);
    return w && w->text == kPicked;
  })) << "the scheme brought its document back\n"
      << Now().Text();

  // Queued, the window kept open: the ▼ menu and its item "(&B)".
  ASSERT_TRUE(PressByKeyboard("btnSpd")) << "the ▼ menu is not reached by keys\n" << Now().Text();
  TSnapshot s;
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) { return x.MenuItem("(&B)").has_value(); }, &s))
      << s.Text();
  Picture("ok-menu");
  Keys({"b"});
  const std::string queued = AnswerMessage("Return");
  EXPECT_NE(queued.find("作业已送出"), std::string::npos) << queued;

  // Another document processed at once.
  ASSERT_TRUE(PressByKeyboard("btnPeriod")) << Now().Text();
  ASSERT_TRUE(WaitForPage(kFirstPage)) << Now().Text();
  ASSERT_TRUE(TabTo("me01")) << TabPath << "\n" << Now().Text();
  Keys({"Home", "shift+End"});
  Type("350120261210001");
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("me01", kModule);
    return w && w->text == kDirect;
  })) << Now().Text();
  ASSERT_TRUE(PressByKeyboard("btnQuery")) << Now().Text();
  const std::string done = AnswerMessage("Return");
  EXPECT_NE(done.find("处理完毕"), std::string::npos) << done;
  EXPECT_NE(done.find(kDirect), std::string::npos) << done;

  ExpectTheRoadsEffects("RoadByKeys");
}

// Tab through every field of the periodic page is no edit: no choice changes and the run preview
// stays.
TEST_F(RoadTest, TabThroughThePeriodicPageChangesNothing) {
  Open();
  TypeDocument(kDocument);
  ASSERT_TRUE(host->Click("btnPeriod"));
  ASSERT_TRUE(WaitForPage(kPeriodicPage)) << Now().Text();
  ASSERT_TRUE(host->Click("rbCycleRang_2"));
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("rbCycleRang_2");
    return w && w->Has('c');
  }));
  ASSERT_TRUE(host->ClickTab(kSystemPage));
  ASSERT_TRUE(WaitForPage(kSystemPage));
  const std::string preview = TextOf("edDate");
  ASSERT_NE(preview.find_first_of("0123456789"), std::string::npos)
      << "the preview of the first run\n"
      << Now().Text();
  ASSERT_TRUE(host->ClickTab(kPeriodicPage));
  ASSERT_TRUE(WaitForPage(kPeriodicPage));

  const std::vector<std::string> choices = {"rdoEveryday",   "rdoEveryWeek",  "rdoEveryMonth",
                                            "rbEveryHour",   "rbCycleRang_1", "rbCycleRang_2",
                                            "rbCycleRang_3"};
  auto chosen = [&](const TSnapshot& s) {
    std::string text;
    for (const std::string& c : choices) {
      const auto w = s.Widget(c);
      text += c + (w && w->Has('c') ? "=on " : "=off ");
    }
    return text;
  };
  const std::string before = chosen(Now());
  ASSERT_TRUE(host->Click("sePeriodHour"));
  ASSERT_TRUE(host->WaitForFocus("sePeriodHour"));
  std::vector<std::string> visited;
  for (int i = 0; i < 30; ++i) {
    Keys({"Tab"});
    std::this_thread::sleep_for(milliseconds(150));
    const TSnapshot s = Now();
    visited.push_back(s.FocusName());
    EXPECT_EQ(chosen(s), before) << "after Tab into " << s.FocusName();
    EXPECT_TRUE(s.WindowsOfClass("QMessageBox").empty())
        << "a message after Tab into " << s.FocusName() << ": " << s.MessageText();
    if (HasFailure()) break;
    if (s.CurrentTab() != kPeriodicPage) break;
  }
  std::string path;
  for (const std::string& v : visited) path += v + " ";
  EXPECT_NE(path.find("meCycleRang_2 meEndDate"), std::string::npos)
      << "Tab went from the count into the end date: " << path;
  Picture("after-tabs");
  ASSERT_TRUE(host->ClickTab(kSystemPage));
  ASSERT_TRUE(WaitForPage(kSystemPage));
  EXPECT_EQ(TextOf("edDate"), preview) << "the run preview after Tab through the page";
}

// Signed on to DEMO, a document of DEMO2 is refused by the check and absent from the lookup.
TEST_F(RoadTest, TheSignedOnCompanyBoundsTheDocuments) {
  Open({"--company", "DEMO"});
  ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
  Keys({"F2"});
  ASSERT_TRUE(host->WaitForWindow(kLookup)) << Now().Text();
  TSnapshot s;
  ASSERT_TRUE(host->WaitFor(
      [](const TSnapshot& x) { return x.CellWithText("20261210001", "grdRows").has_value(); }, &s))
      << "the lookup lists DEMO's documents\n"
      << s.Text();
  // DEMO has a 3501 document of the same number: the type tells DEMO2's apart.
  Type(kOtherCompany.substr(5));
  std::this_thread::sleep_for(milliseconds(500));
  s = Now();
  const std::vector<std::string> types = s.Column("grdRows", 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), kOtherCompany.substr(0, 4)), 0)
      << "DEMO2's document is listed to a user of DEMO\n"
      << s.Text();
  Picture("lookup-filtered");
  Keys({"Escape"});
  ASSERT_TRUE(host->WaitForWindowGone(kLookup));

  Type("351120261202001");
  Keys({"Tab"});
  const std::string message = host->WaitForMessage(seconds(10));
  Picture("check");
  EXPECT_NE(message.find("此退货单不存在或已确认"), std::string::npos)
      << "DEMO2's document accepted by the check of a DEMO user: \"" << message << "\"";
}

// Two direct runs from one window: the second box names only the second document.
TEST_F(RoadTest, TwoDirectRunsFromOneWindow) {
  Open();
  ASSERT_TRUE(host->WaitForFocus("me01")) << Now().Text();
  Type("350120261210001");
  ASSERT_TRUE(host->Click("btnQuery"));
  const std::string first = AnswerMessage();
  EXPECT_NE(first.find("20261210001"), std::string::npos) << first;

  ASSERT_TRUE(host->Click("me01", kModule));
  Keys({"Home", "shift+End"});
  Type("350120261211001");
  ASSERT_TRUE(host->WaitFor([](const TSnapshot& x) {
    const auto w = x.Widget("me01", kModule);
    return w && w->text == "3501-20261211001";
  })) << Now().Text();
  ASSERT_TRUE(host->Click("btnQuery"));
  const std::string second = AnswerMessage();
  EXPECT_NE(second.find("20261211001"), std::string::npos) << second;
  EXPECT_EQ(second.find("20261210001"), std::string::npos)
      << "the second box repeats the first run: " << second;
  EXPECT_EQ(Confirmed("3501-20261210001"), "Y");
  EXPECT_EQ(Confirmed("3501-20261211001"), "Y");
}

}  // namespace
}  // namespace desktop

// HelpPage: help pages and the window that shows them.
#include "HelpPage.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/CodePage.h"
#include "os/Paths.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Memo.h"
#include "toolkit/Panel.h"

namespace workcenter {

namespace {

// Registers the handlers under the names the form description uses, so its events reach these
// members.
const auto published = toolkit::Publish<TfrmHelpPage>()
                           .Handler("FormKeyDown", &TfrmHelpPage::FormKeyDown)
                           .Handler("btnCloseClick", &TfrmHelpPage::btnCloseClick);

// A usable name is non-empty and holds no "/", "\" or "..", so "a/b" and "x..y" are refused.
bool PlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string Gbk(const std::string& utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}

}  // namespace

// Tries the user's language folder first, then "CHS"; the first file that opens wins, and a
// language that is not a plain name is skipped.
THelpPage ReadHelpPage(const std::string& helpPath, const std::string& language,
                       const std::string& prefix, const std::string& topic) {
  THelpPage page;
  if (helpPath.empty() || !PlainName(prefix) || !PlainName(topic)) return page;
  for (const std::string& folder : {language, std::string("CHS")}) {
    if (!PlainName(folder)) continue;
    const std::string file = os::JoinPath(helpPath, folder + "/" + prefix + "/" + topic + ".txt");
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // Drops a UTF-8 byte order mark so that it does not end up at the start of the title.
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
    const size_t lineEnd = content.find('\n');
    std::string title = content.substr(0, lineEnd);
    if (!title.empty() && title.back() == '\r') title.pop_back();
    // For "Title\r\n\r\nText" the title is "Title" and the body "Text"; a file with no newline is
    // all title and has an empty body.
    std::string body = lineEnd == std::string::npos ? std::string() : content.substr(lineEnd + 1);
    while (!body.empty() && (body.front() == '\n' || body.front() == '\r')) body.erase(0, 1);
    page.Found = true;
    page.Title = Gbk(title);
    page.Text = Gbk(body);
    return page;
  }
  // Neither folder had the page, so Found stays false.
  return page;
}

TfrmHelpPage::TfrmHelpPage(toolkit::Component* Owner) : Form(Owner) {}

TfrmHelpPage::~TfrmHelpPage() = default;

void TfrmHelpPage::Loaded() {
  Form::Loaded();
  // A component missing from the description stays nullptr, which is why ShowPage checks each one
  // before use.
  meText = FindComponent<toolkit::Memo>("meText");
  pnBottom = FindComponent<toolkit::Panel>("pnBottom");
  lblTopic = FindComponent<toolkit::Label>("lblTopic");
  lblMissing = FindComponent<toolkit::Label>("lblMissing");
  btnClose = FindComponent<toolkit::Button>("btnClose");
}

void TfrmHelpPage::ShowPage(const THelpPage& Page, const std::string& Topic) {
  // The base caption is taken on the first call only, so the second topic shows "Help - B" rather
  // than "Help - A - B".
  if (caption_.empty()) caption_ = Caption();
  topic_ = Topic;
  if (lblTopic != nullptr) lblTopic->SetCaption(Topic);
  if (Page.Found) {
    SetCaption(Page.Title.empty() ? caption_ : caption_ + " - " + Page.Title);
    if (meText != nullptr) meText->SetText(Page.Text);
  } else {
    SetCaption(caption_);
    const std::string note = lblMissing != nullptr ? lblMissing->Caption() : std::string();
    if (meText != nullptr) meText->SetText(note + Topic);
  }
  Show();
}

void TfrmHelpPage::FormKeyDown(toolkit::Component* /*Sender*/, toolkit::Word& Key,
                               toolkit::ShiftState /*Shift*/) {
  if (Key == toolkit::VK_ESCAPE) {
    // Setting Key to 0 consumes Esc; the window is hidden rather than freed so the manager can
    // show it again.
    Key = 0;
    Hide();
  }
}

void TfrmHelpPage::btnCloseClick(toolkit::Component* /*Sender*/) {
  Hide();
}

}  // namespace workcenter

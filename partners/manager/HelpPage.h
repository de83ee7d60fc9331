// HelpPage: `TfrmHelpPage`, the work center's help window, which the manager shows (not modally)
// for CallHelp.
//
// A help page is a UTF-8 text file "<HelpPath>/<language>/<prefix>/<topic>.txt" (the Simplified
// Chinese page when the user's language has none): its first line is the title, shown as the
// window's caption, the rest the text. A topic without a page shows the window's own note and
// the topic. Esc or Close hides the window; the manager shows it again for the next topic.
//
// The components come from the form description ":/forms/TfrmHelpPage.form".
#pragma once

#include <string>

#include "toolkit/Events.h"
#include "toolkit/Form.h"

namespace toolkit {
class Button;
class Label;
class Memo;
class Panel;
}  // namespace toolkit

namespace workcenter {

// A help page read from its file: the title and the text as 8-bit texts in code page 936.
struct THelpPage {
  bool Found = false;
  std::string Title;
  std::string Text;
};

// The page of a topic below `helpPath` in `language`, falling back to "CHS". Prefix and topic
// are plain names: one holding "/", "\" or ".." finds no page.
THelpPage ReadHelpPage(const std::string& helpPath, const std::string& language,
                       const std::string& prefix, const std::string& topic);

class TfrmHelpPage : public toolkit::Form {
  Q_OBJECT

 public:
  explicit TfrmHelpPage(toolkit::Component* Owner);
  ~TfrmHelpPage() override;

  // Shows a page (or, when it was not found, the note naming `Topic`).
  void ShowPage(const THelpPage& Page, const std::string& Topic);
  const std::string& Topic() const { return topic_; }

  // ---- Published handlers ----
  void FormKeyDown(toolkit::Component* Sender, toolkit::Word& Key, toolkit::ShiftState Shift);
  void btnCloseClick(toolkit::Component* Sender);

  // ---- Components (bound by name after loading) ----
  toolkit::Memo* meText = nullptr;
  toolkit::Panel* pnBottom = nullptr;
  toolkit::Label* lblTopic = nullptr;
  toolkit::Label* lblMissing = nullptr;
  toolkit::Button* btnClose = nullptr;

 protected:
  void Loaded() override;

 private:
  std::string caption_;  // the caption of the description (or of the language pack)
  std::string topic_;
};

}  // namespace workcenter

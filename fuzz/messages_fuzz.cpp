// Message codes as the option window reports them: "code\0text", where code is a message code
// string (type letter, ";", number, up to ten arguments) and text the message the manager
// answers for it, with the placeholders the arguments fill. The code is shown and logged,
// recorded as a raw error, and shown with chosen arguments; without a manager the fixed English
// text names it. Only the errors the messages document may escape.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzDialogs.h"
#include "FuzzSupport.h"
#include "automation/Dispatch.h"
#include "framework/Messages.h"
#include "framework/ServerAccess.h"
#include "support/LibStrs.h"

namespace {

using automation::Variant;

// The manager's message service: every message has the text of the current input.
class MessageManager : public automation::DispatchTable {
 public:
  std::string text;
  MessageManager() {
    DefineMethod("GetMessage", [this](automation::CallArgs) { return Variant(text); });
  }
};

class Services : public TGeneServices {
 public:
  int shown = 0;
  int ShowText(const std::string& Text, toolkit::TMsgDlgType Kind,
               toolkit::TMsgDlgButtons Buttons) override {
    ++shown;
    return TGeneServices::ShowText(Text, Kind, Buttons);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto manager = std::make_shared<MessageManager>();
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 2);
  const std::string code(parts[0]);
  manager->text = std::string(parts[1]);

  Services services;
  for (bool withManager : {true, false}) {
    services.Manager = withManager ? Variant(manager) : Variant();
    try {
      services.ShowCode(code);
    } catch (const automation::Error&) {
      // More than ten arguments.
      fuzz::Expect(CountTokens(code, ";") > 12, "only too many arguments refuse a code");
    }
    services.RecordError(code);
    std::vector<Variant> args;
    for (int i = 3; i <= CountTokens(code, ";") && i < 16; ++i)
      args.emplace_back(GetToken(code, ";", i));
    try {
      (void)services.ShowMessageCode(GetToken(code, ";", 1), GetToken(code, ";", 2), args,
                                     static_cast<int>(args.size()) - 1, 0);
    } catch (const automation::Error&) {
      // The text's placeholders do not match the arguments.
    }
    (void)services.GetMessageText(GetToken(code, ";", 1), GetToken(code, ";", 2));
    (void)TGeneServices::MessageKind(GetToken(code, ";", 1));
    (void)TGeneServices::MessageButtons(GetToken(code, ";", 1));
    services.ShowCode(std::string());
    fuzz::Expect(services.MessageCodes.empty() && services.MessageLog.empty(),
                 "an empty code clears both logs");
  }
  return 0;
}

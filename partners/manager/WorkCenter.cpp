// WorkCenter: the manager object, its messages, help and file list, and its factory entry.
#include "WorkCenter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Counter.h"
#include "F2Window.h"
#include "HelpPage.h"
#include "Validator.h"
#include "os/AsciiCase.h"
#include "os/Paths.h"

namespace workcenter {

using automation::CallArgs;
using automation::Variant;

namespace {

// The first element of an array argument, or the argument itself.
Variant FirstElement(const Variant& value) {
  // Only a one-dimensional array with at least one element gives an element, and it is read at the
  // array's low bound, so an array whose bounds start at 1 works too. A plain value comes back
  // unchanged, so CallHelp and GetFileList take either "name" or ["name"].
  if (value.IsArray() && value.Array().DimCount() == 1 && value.Array().ElementCount() > 0) {
    return value.Array().At(value.Array().LowBound());
  }
  return value;
}

// This needs a one-dimensional array of at least two elements; otherwise it returns an empty
// Variant. A bare value passed to CallHelp therefore gives an empty topic.
Variant SecondElement(const Variant& value) {
  if (value.IsArray() && value.Array().DimCount() == 1 && value.Array().ElementCount() > 1) {
    return value.Array().At(value.Array().LowBound() + 1);
  }
  return Variant();
}

}  // namespace

std::string MissingMessageText(const std::string& type, const std::string& id) {
  // Type and id are written as the caller gave them, untrimmed. For example, ("E", "999999") gives
  // "Can not Get Message\rType= E, ID= 999999 ", with a carriage return after "Message" and a
  // trailing blank.
  return "Can not Get Message\rType= " + type + ", ID= " + id + " ";
}

TWorkCenterManager::TWorkCenterManager() : TWorkCenterManager(ReadWorkCenterSettings()) {}

TWorkCenterManager::TWorkCenterManager(TWorkCenterSettings settings)
    : data_(std::make_shared<TWorkCenterData>(std::move(settings))) {
  // All three services hold the same data_ as the manager, so a company set through CompanyCode is
  // seen by each of them. They are made only here, which is why every Com_ call hands back the
  // same object.
  counter_ = std::make_shared<TWorkCounter>(data_);
  validator_ = std::make_shared<TWorkValidator>(data_);
  lookup_ = std::make_shared<TF2WindowService>(data_);
  // This runs after the services exist, because the method lambdas capture this and return
  // counter_, validator_ and lookup_.
  Define();
}

TWorkCenterManager::~TWorkCenterManager() = default;

void TWorkCenterManager::Define() {
  DefineMethod("Com_Counter", [this](CallArgs) { return Variant(counter_); });
  DefineMethod("Com_Validator", [this](CallArgs) { return Variant(validator_); });
  DefineMethod("Com_F2Window", [this](CallArgs) { return Variant(lookup_); });
  DefineProperty("VersionType", [this] { return Variant(data_->Settings().Version); });
  DefineProperty("ProductID", [this] { return Variant(data_->Settings().ProductID); });
  DefineProperty(
      "CompanyCode", [this] { return Variant(data_->CompanyCode()); },
      [this](const Variant& value) { data_->SetCompanyCode(automation::VarToStr(value), true); });
  DefineMethod("GetMessage", [this](CallArgs a) { return GetMessage(a); });
  DefineMethod("CallHelp", [this](CallArgs a) { return CallHelp(a); });
  DefineMethod("GetFileList", [this](CallArgs a) { return GetFileList(a); });
}

Variant TWorkCenterManager::GetMessage(CallArgs a) {
  const std::string type = automation::VarToStr(a[0]);
  // When there is no second argument, the id is empty. The first argument is always read.
  const std::string id = a.Count() > 1 ? automation::VarToStr(a[1]) : std::string();
  try {
    // Any std::exception from the catalogue, not only a database error, ends in the same text as
    // an unknown message.
    if (const std::optional<std::string> text = data_->MessageText(type, id)) return Variant(*text);
  } catch (const std::exception&) {
    // Without its catalogue the manager still answers, as it does for an unknown message.
  }
  return Variant(MissingMessageText(type, id));
}

Variant TWorkCenterManager::CallHelp(CallArgs a) {
  const std::string prefix = automation::VarToStr(FirstElement(a[0]));
  const std::string topic = automation::VarToStr(SecondElement(a[0]));
  const THelpPage page =
      ReadHelpPage(data_->Settings().HelpPath, data_->Settings().Language, prefix, topic);
  // The window is made on the first call and kept for later calls. The language pack is applied
  // only at that creation, not on each call.
  if (!help_) {
    help_.reset(toolkit::CreateForm<TfrmHelpPage>(nullptr));
    data_->ApplyLanguagePack(*help_);
  }
  // The second argument joins prefix and topic with "/", so ("PUR", "RET") gives "PUR/RET".
  help_->ShowPage(page, prefix + "/" + topic);
  return Variant();
}

Variant TWorkCenterManager::GetFileList(CallArgs a) {
  const std::string name = automation::VarToStr(FirstElement(a[0]));
  const std::string& folder = data_->Settings().FileServer;
  // A plain file name only: the description never comes from outside the file server's folder.
  if (folder.empty() || name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos) {
    return Variant(std::string());
  }
  // The name is lower-cased before ".xml" is appended, so "QZLB27S.so" and "qzlb27s.so" both read
  // "<FileServer>qzlb27s.so.xml". Binary mode returns the file's bytes unchanged.
  std::ifstream in(os::JoinPath(folder, os::AsciiLowerCase(name) + ".xml"), std::ios::binary);
  if (!in) return Variant(std::string());
  std::ostringstream text;
  text << in.rdbuf();
  return Variant(text.str());
}

}  // namespace workcenter

// The class name is not looked at. Each call allocates a new manager with new, and that manager
// reads the installation's settings at that moment.
extern "C" automation::DispatchObject* CreateWorkCenterManager(const char* /*className*/) {
  return new workcenter::TWorkCenterManager();
}

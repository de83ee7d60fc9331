// A small job library for the updater's tests, built in two releases (TEST_JOBLIB_RELEASE "1" and
// "2") under the job library's name: its version tells which file was loaded, and its run
// answers "release <n> ran job <job number>".
#include "qzlb27/JobController.h"

namespace {

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class TTestJob : public TSvrController {
 public:
  void GetVersion(std::u16string& Text) override { Text = Wide(TEST_JOBLIB_RELEASE); }
  void GetProgramCode(std::u16string& Text) override { Text = u"QZLB27"; }
  void GetMessageText(std::u16string& Text) override { Text = message_; }
  void RunJob(const automation::Variant& Args) override {
    message_ = Wide(std::string("release ") + TEST_JOBLIB_RELEASE + " ran job " +
                    Args.ElementAt(0).AsAnsi());
  }

 private:
  std::u16string message_;
};

}  // namespace

extern "C" TSvrController* GetSvrController() {
  return new TTestJob();
}

// Job libraries of the job-server tests, one source built three times (TEST_JOB_OKJOB,
// TEST_JOB_SLEEPJOB, TEST_JOB_CRASHJOB). The option values tell them what to do:
//   value 1  a file: the job appends one line "<job number>|<run number>|<value 2>|<value 3>"
//            when it has done its work (the sleeping job first writes "<file>.started")
//   value 2  OKJOB: "fail" refuses the job; SLEEPJOB: milliseconds to sleep
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qzlb27/JobController.h"

namespace {

class TTestJob : public TSvrController {
 public:
  void GetVersion(std::u16string& Text) override { Text = u"1.0.0"; }
  void GetProgramCode(std::u16string& Text) override { Text = u"TESTJOB"; }
  void GetMessageText(std::u16string& Text) override { Text = message_; }
  void RunJob(const automation::Variant& Args) override {
    const bool batch = Args.Array().ElementCount() == qzlb27::BatchJobArgCount;
    const automation::Variant& values = Args[batch ? 3 : 5];
    const std::string jobNo = Args[0].AsAnsi();
    const std::string runNo = Args[batch ? 5 : 8].AsAnsi();
    auto value = [&values](int i) {
      const auto& a = values.Array();
      return i <= a.HighBound() ? automation::VarToStr(a.At(i)) : std::string();
    };
    const std::string file = value(1);
#if defined(TEST_JOB_CRASHJOB)
    // The default action, so that the job dies of the signal even where a sanitizer or a
    // debugger's handler would catch it and end the process its own way.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
#elif defined(TEST_JOB_SLEEPJOB)
    std::ofstream(file + ".started") << jobNo << "\n";
    usleep(static_cast<useconds_t>(std::atoi(value(2).c_str())) * 1000);
#else
    if (value(2) == "fail") {
      message_ = u"nothing to confirm";
      throw automation::Error("The document was refused");
    }
#endif
    std::ofstream(file, std::ios::app)
        << jobNo << "|" << runNo << "|" << value(2) << "|" << value(3) << "\n";
    message_ = u"done " + std::u16string(jobNo.begin(), jobNo.end());
  }

 private:
  std::u16string message_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TSvrController* GetSvrController() {
  return new TTestJob();
}

// ModuleRelease: which release of the module this plug-in is, 9.0 or 7.0.
//
// One source tree makes both plug-ins; the release is chosen when a plug-in is built (its
// start-up code, host/QZLB27C.cpp, names it) and read at run time wherever the two releases
// behave differently. The places that ask are few and named after what differs:
//   framework  QRForm (disabled pictures), ServerAccess (counter values, CheckServerValue),
//              Messages (ShowCode, RecordError), BaseGeneChecks (date exit check)
//   batch      BaseOpt (hourly period, notification switches), BaseOptRequest (entry 12,
//              run moment), BaseBatchCF (direct processing)
//   notify     QrNotify, PortalUser, ServiceBridge (recipients dialog, portal picker, bridge)
//   controls   QrnEdit (labelled edits)
//   support    VarnelIni (keys the readers read)
// Everything else is shared unchanged. Until a plug-in names its release the module is 9.0.
#pragma once

#include <string>

enum class TModuleRelease { Release90, Release70 };

// The release this module runs as.
TModuleRelease ModuleRelease();
// The release as the host reads it: "9.0" or "7.0".
const char* ModuleReleaseText();
// True for the 7.0 release.
bool IsRelease70();

// Sets the release: the plug-in's start-up code, and tests that run a case against both.
void SetModuleRelease(TModuleRelease Release);

// Sets a release for the life of a scope and restores the previous one after it (tests).
class TReleaseScope {
 public:
  explicit TReleaseScope(TModuleRelease Release);
  ~TReleaseScope();
  TReleaseScope(const TReleaseScope&) = delete;
  TReleaseScope& operator=(const TReleaseScope&) = delete;

 private:
  TModuleRelease previous_;
};

// "9.0" or "7.0" for a release (test names, facts).
std::string ReleaseName(TModuleRelease Release);

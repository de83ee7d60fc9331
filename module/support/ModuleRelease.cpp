// ModuleRelease: the release of this plug-in, set once by its start-up code.
#include "support/ModuleRelease.h"

namespace {

// Set while the plug-in loads, before any window exists, and read on the user-interface
// thread only.
TModuleRelease g_release = TModuleRelease::Release90;

}  // namespace

TModuleRelease ModuleRelease() {
  return g_release;
}

const char* ModuleReleaseText() {
  return g_release == TModuleRelease::Release70 ? "7.0" : "9.0";
}

bool IsRelease70() {
  return g_release == TModuleRelease::Release70;
}

void SetModuleRelease(TModuleRelease Release) {
  g_release = Release;
}

TReleaseScope::TReleaseScope(TModuleRelease Release) : previous_(g_release) {
  g_release = Release;
}

TReleaseScope::~TReleaseScope() {
  g_release = previous_;
}

std::string ReleaseName(TModuleRelease Release) {
  return Release == TModuleRelease::Release70 ? "7.0" : "9.0";
}

// The scripted bridge library (testdata/ScriptedXelcall.cpp) put in place of "Xelcall.dll" for a
// test's lifetime, with the script's entries at hand.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>

#include "automation/DynamicLibrary.h"
#include "notify/ServiceBridge.h"

class ScriptedBridge {
 public:
  ScriptedBridge() {
    ::setenv("QZLB27_LIBRARY_PATH", QZLB27_TESTLIB_DIR ":" QZLB27_LIBRARY_DIR, 1);
    // The module finds the same file by name, so both share one loaded library.
    library_ = automation::DynamicLibrary::Load(QZLB27_TESTLIB_DIR "/ScriptedXelcall.so");
    library_->Pin();
    library_->EntryAs<void()>("ScriptedXelcallReset")();
    SetBridgeLibraryName("ScriptedXelcall.dll");
  }
  ~ScriptedBridge() { SetBridgeLibraryName("Xelcall.dll"); }
  ScriptedBridge(const ScriptedBridge&) = delete;
  ScriptedBridge& operator=(const ScriptedBridge&) = delete;

  // The next calls write `text` into the result file and answer `code` (with `reason` for
  // XelcallLastError).
  void Answer(const std::string& text, int code = 0, const std::string& reason = "") {
    library_->EntryAs<void(const char*, int, const char*)>("ScriptedXelcallSet")(text.c_str(), code,
                                                                                 reason.c_str());
  }
  int Calls() const { return library_->EntryAs<int()>("ScriptedXelcallCalls")(); }
  // Address, method, request and result file of the last call.
  std::string Argument(int index) const {
    return library_->EntryAs<const char*(int)>("ScriptedXelcallArgument")(index);
  }
  // The permission bits of the result file when the last call arrived; -1 when there was none.
  int FileMode() const { return library_->EntryAs<int()>("ScriptedXelcallFileMode")(); }

 private:
  std::unique_ptr<automation::DynamicLibrary> library_;
};

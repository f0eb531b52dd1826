#pragma once

#include <windows.h>
#include <ole2.h>

namespace korvane {

// OLE (and COM) for the calling thread while the scope lasts, as the shell's
// dialogs and its start of programs and addresses ask; nested in another
// initialisation of the thread, this only counts. The program does not start
// COM for the whole run: most runs never need it.
class OleScope {
  public:
    OleScope() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleScope() {
        if (initialized_) {
            OleUninitialize();
        }
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;

  private:
    bool initialized_;
};

}  // namespace korvane

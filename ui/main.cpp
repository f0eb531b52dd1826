#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/elevation.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/system_libraries.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/framework/application.h"

using namespace korvane::ui;

#if defined(__GLIBCXX__)
// An exception that escaped every handler ends the program at once. The
// library's default handler would first print the exception's type to a
// console the window program does not have, and brings its whole name
// demangler and printf along: a tenth of the program's size.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
#endif

namespace {

// The folder the program was handed (dropped onto it, or Explorer's command
// for a folder) in its full form; "" for anything else, which is ignored.
std::wstring HandedFolder(const std::vector<std::wstring>& arguments) {
    if (arguments.size() != 1) {
        return {};
    }
    std::wstring folder = korvane::FolderFromTyped(arguments[0]);
    return !folder.empty() && korvane::IsExistingFolder(folder) ? folder : std::wstring();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any DLL is loaded: none from the program's folder, in the
    // elevated run least of all.
    korvane::LoadDllsFromSystemFolderOnly();
    const std::vector<std::wstring> arguments = korvane::ArgumentsOf(GetCommandLineW());
    // A start-up request: the elevated run, which changes that one entry, or
    // refuses anything that is not exactly one, and shows no window either
    // way. Whatever else the program is given starts it as usual.
    if (korvane::BeginsWithRequestSwitch(arguments)) {
        korvane::Win32Registry registry;
        return korvane::RunStartupRequest(arguments, registry);
    }
    TApplication application;
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2, HandedFolder(arguments));
    Application->CreateForm(Form3);
    return Application->Run();
}

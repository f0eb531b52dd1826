#include "platform/accessibility_library.h"

#include "platform/system_libraries.h"

namespace korvane::accessibility {
namespace {

struct Libraries {
    HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
    HMODULE oleaut = LoadSystemLibrary(L"oleaut32.dll");
    decltype(&::LresultFromObject) lresultFromObject =
        FindFunction<decltype(lresultFromObject)>(oleacc, "LresultFromObject");
    decltype(&::CreateStdAccessibleObject) createStdAccessibleObject =
        FindFunction<decltype(createStdAccessibleObject)>(oleacc, "CreateStdAccessibleObject");
    decltype(&::SysAllocStringLen) sysAllocStringLen =
        FindFunction<decltype(sysAllocStringLen)>(oleaut, "SysAllocStringLen");
};

const Libraries& Loaded() {
    static const Libraries libraries;
    return libraries;
}

}  // namespace

LRESULT LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object) {
    const auto function = Loaded().lresultFromObject;
    return function ? function(riid, wParam, object) : static_cast<LRESULT>(E_NOTIMPL);
}

HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object) {
    const auto function = Loaded().createStdAccessibleObject;
    *object = nullptr;
    return function ? function(window, objectId, riid, object) : E_NOTIMPL;
}

BSTR AllocString(const std::wstring& text) {
    const auto function = Loaded().sysAllocStringLen;
    return function ? function(text.c_str(), static_cast<UINT>(text.size())) : nullptr;
}

bool StartComForThisThread() {
    // Kept for the rest of the run: clients may hold objects until the end.
    static const bool started = SUCCEEDED(OleInitialize(nullptr));
    return started;
}

}  // namespace korvane::accessibility

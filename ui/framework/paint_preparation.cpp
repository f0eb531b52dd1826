#include "ui/framework/paint_preparation.h"

#include <algorithm>

namespace korvane::ui {
namespace {

DWORD WINAPI RunWork(void* parameter) {
    const std::unique_ptr<std::function<void()>> work(
        static_cast<std::function<void()>*>(parameter));
    try {
        (*work)();
    } catch (...) {
        // Only a head start: the painting does the same work itself if need be.
    }
    return 0;
}

}  // namespace

void PaintPreparation::StartOnce(const std::wstring& name, std::function<void()> work) {
    if (std::find(started_.begin(), started_.end(), name) != started_.end()) {
        return;
    }
    started_.push_back(name);
    Start(std::move(work));
}

void PaintPreparation::Start(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    if (HANDLE thread = CreateThread(nullptr, 0, RunWork, owned.get(), 0, nullptr)) {
        owned.release();  // the thread's now
        threads_.emplace_back(thread);
        return;
    }
    RunWork(owned.release());
}

void PaintPreparation::Finish() noexcept {
    for (const unique_kernel_handle& thread : threads_) {
        WaitForSingleObject(thread.get(), INFINITE);
    }
    threads_.clear();
}

}  // namespace korvane::ui

#pragma once

#include <exception>
#include <string>

namespace korvane {

// An error raised inside an event handler; the application shows its message
// in the error box and goes on.
class Error : public std::exception {
  public:
    explicit Error(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return "korvane::Error"; }

  private:
    std::wstring message_;
};

}  // namespace korvane

#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/answer.hpp"

class WebviewWindow;

// The one-shot answer channel of a call. It may be moved to and used from any thread; the first
// answer is sent, later ones are ignored. A channel dropped without an answer answers the call
// with an error, so that the page never waits for ever.
class CommandReply {
  public:
    CommandReply() = default;
    explicit CommandReply(std::function<void(Answer)> send);
    CommandReply(CommandReply&&) noexcept = default;
    CommandReply& operator=(CommandReply&&) noexcept;
    CommandReply(const CommandReply&) = delete;
    CommandReply& operator=(const CommandReply&) = delete;
    ~CommandReply();

    void operator()(Answer answer);
    bool answered() const { return !send_; }

  private:
    std::function<void(Answer)> send_;
};

// One call of a host command from the page, as the web view delivers it to the dispatcher.
struct CommandCall {
    std::string command;             // the name as the page sent it
    nlohmann::json arguments;        // the argument object (an empty object for no arguments)
    bool bytes_payload = false;      // the page sent raw bytes instead of a JSON object
    WebviewWindow* window = nullptr; // the calling web-view window, or none
    CommandReply reply;              // answer exactly once, from any thread
};

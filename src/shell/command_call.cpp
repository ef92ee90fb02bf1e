/*
 * Sends a call's answer at most once, and answers with an error when a reply still unused is
 * destroyed or overwritten.
 */
#include "shell/command_call.hpp"

#include <utility>

CommandReply::CommandReply(std::function<void(Answer)> send) : send_(std::move(send)) {}

CommandReply& CommandReply::operator=(CommandReply&& other) noexcept {
    if (this != &other) {
        if (send_)
            (*this)(answer_error("the command ended without an answer"));
        send_ = std::move(other.send_);
        other.send_ = nullptr;
    }
    return *this;
}

CommandReply::~CommandReply() {
    if (send_)
        (*this)(answer_error("the command ended without an answer"));
}

void CommandReply::operator()(Answer answer) {
    // Emptied before sending, so a second call returns at once and a sender that throws is not
    // tried again.
    auto send = std::exchange(send_, nullptr);
    if (!send)
        return;
    try {
        send(std::move(answer));
    } catch (...) {
        // The page's connection is gone; nobody is left to answer.
    }
}

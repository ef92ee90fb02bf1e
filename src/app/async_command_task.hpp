#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "core/answer.hpp"
#include "core/arg_reader.hpp"
#include "shell/async_runtime.hpp"
#include "shell/command_call.hpp"

// What one asynchronous command does: read its arguments, run its job on the blocking pool, and
// turn the job's result, or the job's fault, into the answer.
template <class Args, class Result>
struct AsyncCommand {
    std::function<ArgRead<Args>(const CommandCall&)> read;
    std::function<Result(Args)> job;
    std::function<Answer(Result)> answer;
    // Gets the run time's failed-job text.
    std::function<Answer(const std::string&)> fault;
};

// Starts the call as a task of the run time and returns at once. On a worker the task reads the
// arguments (a rejection is the answer and no job starts), hands exactly one job to the blocking
// pool, and answers when the job has ended; the worker is free while the job runs.
template <class Args, class Result>
void spawn_async_command(AsyncRuntime& runtime, CommandCall call,
                         AsyncCommand<Args, Result> command) {
    auto owned_call = std::make_shared<CommandCall>(std::move(call));
    auto owned_command = std::make_shared<AsyncCommand<Args, Result>>(std::move(command));
    runtime.spawn([&runtime, owned_call, owned_command] {
        auto read = owned_command->read(*owned_call);
        if (auto* rejected = std::get_if<Rejection>(&read)) {
            owned_call->reply(answer_error(std::move(rejected->text)));
            return;
        }
        runtime.spawn_blocking<Result>(
            [job = owned_command->job, args = std::move(std::get<Args>(read))]() mutable {
                return job(std::move(args));
            },
            [owned_call, owned_command](JobOutcome<Result> outcome) {
                owned_call->reply(outcome.value ? owned_command->answer(std::move(*outcome.value))
                                                : owned_command->fault(outcome.failure));
            });
    });
}

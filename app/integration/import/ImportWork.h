#pragma once

#include <QFuture>
#include <QtConcurrent>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace lockmere {

// Runs the parsing of an import file on the global thread pool (as the vault-file reading and
// the key derivation do) and resumes with its result, or its exception, on the caller's thread:
// a large or hostile file never freezes the window. `work` must not touch objects of the UI
// thread.
template <typename T>
QCoro::Task<T> runImportWork(std::function<T()> work) {
    struct Outcome {
        std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
        std::exception_ptr error;
    };
    QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)] {
        Outcome outcome;
        try {
            outcome.value->emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(**outcome.value);
}

}  // namespace lockmere

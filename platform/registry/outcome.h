// Results of registry operations: a value, or the reason it failed.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "winerror.h"

namespace ce::registry {

// Why an operation failed: the code the caller gets and, when the database
// itself failed, one line for standard error that says what and where.
struct Failure {
    LONG code = ERROR_GEN_FAILURE;
    std::string diagnostic;
};

// The value of an operation that returns nothing.
struct Done {};

template <typename T>
class Outcome {
public:
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

} // namespace ce::registry

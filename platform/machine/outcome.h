// How the platform reports what goes wrong. A failure that its caller handles (a path that does
// not resolve, memory that is not there, a program or host process that cannot start, a
// terminal that cannot be opened) comes back as a Result: the value, or the error that stands
// in its place. Exceptions are only for what ends a run, and these are all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace pc {

// The error side of a Result, spelt out where it is returned: `return failure(code);`.
template <typename E>
struct Failed {
  E error;
};
template <typename E>
Failed<std::decay_t<E>> failure(E&& error) {
  return {std::forward<E>(error)};
}

// A value of type T, or an error of type E (a DOS error code, a record of the failure, a
// message for the host's user). Reading the side that is not there throws bad_variant_access.
template <typename T, typename E>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <typename F>
  Result(Failed<F> f) : v_(std::in_place_index<1>, E(std::move(f.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(v_); }
  // The value, or `fallback` in its place (as std::expected has it).
  template <typename U>
  T value_or(U&& fallback) const {
    return ok() ? value() : T(std::forward<U>(fallback));
  }

  // A success with that value (as std::expected compares).
  friend bool operator==(const Result& r, const T& value) { return r.ok() && r.value() == value; }
  template <typename Stream>
  friend Stream& operator<<(Stream& out, const Result& r) {
    if (r.ok())
      out << r.value();
    else
      out << "error " << r.error();
    return out;
  }

 private:
  std::variant<T, E> v_;
};

// Success without a value, or an error.
template <typename E>
class Result<void, E> {
 public:
  Result() = default;
  template <typename F>
  Result(Failed<F> f) : error_(E(std::move(f.error))) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return error_.value(); }

 private:
  std::optional<E> error_;
};

// A fatal error of the simulated machine (a call to an address without code, an access past
// the end of memory...). It ends the run with a clear message; it is never caught by programs.
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The machine waits for input that will never come (the keys of a scripted run are used up,
// or standard input ended) or for an interrupt that cannot happen. It ends the run; no
// program code catches it.
class RunEnded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stepped machine's watchdog saw a program wait on a device that never becomes ready: it
// read the same value from the same port, over and over, for the watchdog period of virtual
// time. It ends the run; no program code catches it.
class MachineHung : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host asked the run to stop (a signal such as SIGTERM reached the runner): the machine
// ends it at the next instruction boundary. No program code catches it.
class RunStopped : public std::runtime_error {
 public:
  RunStopped(int signal, const std::string& what) : std::runtime_error(what), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// The end of a program (INT 21h 4Ch, 31h, INT 20h, 27h, a return from its main): carried from
// the call that asked for it, through the program's own code, up to the exec that started the
// program. Only DOS throws and catches it.
struct ProgramEnd {
  uint16_t psp = 0;
  uint8_t code = 0;
  uint8_t type = 0;  // 0 normal, 1 Ctrl-C, 3 resident
  uint16_t keepParagraphs = 0;
};

}  // namespace pc

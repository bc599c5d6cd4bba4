// What the two standard libraries the game builds with do not both have: libstdc++ 12 (desktop) has
// <coroutine> and float std::from_chars; libc++ 13 (the browser build) has neither, only
// <experimental/coroutine>. Shared code uses these names instead of the std ones.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
namespace rulo::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace rulo::coro
#else
#include <experimental/coroutine>
namespace rulo::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rulo::coro
#endif

// Whether work can run beside the main thread (std::async, std::thread): not in the browser build, which has
// no threads.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define RULO_HAS_THREADS 0
#else
#define RULO_HAS_THREADS 1
#endif

namespace rulo {

namespace compat_detail {

// std::from_chars for floats in the general format, on top of strtof/strtod: no leading space or '+',
// no hexadecimal ("0x1" reads as 0 and stops at 'x'), the value untouched on an error.
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
  const char* digits = first + (first != last && *first == '-' ? 1 : 0);
  if (digits == last || *digits == '+' || *digits == ' ' || *digits == '\t' || *digits == '\n' ||
      *digits == '\r' || *digits == '\f' || *digits == '\v')
    return {first, std::errc::invalid_argument};
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = *first == '-' ? -T(0) : T(0);
    return {digits + 1, std::errc()};
  }
  const std::string text(first, last);  // strtof needs a terminated string
  char* end = nullptr;
  errno = 0;
  const T parsed = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text.c_str(), &end))
                                            : static_cast<T>(std::strtod(text.c_str(), &end));
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  // strtof flags subnormal results too; std::from_chars only overflow and underflow to zero.
  if (errno == ERANGE && (parsed == T(0) || parsed > std::numeric_limits<T>::max() ||
                          parsed < -std::numeric_limits<T>::max()))
    return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}

}  // namespace compat_detail

// std::from_chars for integers (base 10 unless told) and floats, on both standard libraries.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value, int base = 10) {
  if constexpr (std::is_floating_point_v<T>) {
#if defined(__cpp_lib_to_chars)
    (void)base;
    return std::from_chars(first, last, value);
#else
    (void)base;
    return compat_detail::FloatFromChars(first, last, value);
#endif
  } else {
    return std::from_chars(first, last, value, base);
  }
}

}  // namespace rulo

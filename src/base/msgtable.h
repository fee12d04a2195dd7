#pragma once
// The numbered messages of the program and their built-in (Russian) texts.

#include <array>

namespace orva3 {

inline constexpr int kMsgCount = 162;
// Index = message number; texts are UTF-8 with "\r\n" where a message breaks its line.
extern const std::array<const char *, kMsgCount> kBuiltinMessages;

} // namespace orva3

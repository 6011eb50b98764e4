// The key of a named command: a command name is upper-cased in code page 1250
// (ASCII and the Polish letters) and hashed over its bytes, each taken as a
// signed 8-bit value: h = 33 * h + c from h = 0, in 32 bits with wrap-around.
// Names compare by hash first, then by the upper-cased bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The name in code page 1250, upper-cased: a-z and ą ć ę ł ń ó ś ź ż become
// their capitals; every other byte stays. Characters that code page 1250 has
// no byte for become '?'.
std::string CommandNameUpper(std::wstring_view name);

// The hash of bytes already upper-cased.
uint32_t CommandNameHashBytes(std::string_view upper);

// The hash of a command name: CommandNameHashBytes(CommandNameUpper(name)).
uint32_t CommandNameHash(std::wstring_view name);

// Message texts: the shared table of the system's codes with their Polish
// texts, and FormatMessage-style formatting of a code's text with arguments.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/com/types.h"

namespace varimo {

// The system's own failure codes.
constexpr HRESULT kFirstSystemCode = PAVENTO_HR(0x80040F00);
constexpr HRESULT kLastSystemCode = PAVENTO_HR(0x800418F8);
constexpr bool is_system_code(HRESULT hr) {
  const auto u = static_cast<uint32_t>(hr);
  return u >= static_cast<uint32_t>(kFirstSystemCode) && u <= static_cast<uint32_t>(kLastSystemCode);
}

// The system's own codes for failures of the data layer (see errors.h).
constexpr HRESULT BRO_E_DB_COMMAND = PAVENTO_HR(0x80040F01);
constexpr HRESULT BRO_E_DB_NOTABLE = PAVENTO_HR(0x80040F02);
constexpr HRESULT BRO_E_DB_CONVERT = PAVENTO_HR(0x80040F03);
constexpr HRESULT BRO_E_DB_OVERFLOW = PAVENTO_HR(0x80040F04);
constexpr HRESULT BRO_E_DB_INTEGRITY = PAVENTO_HR(0x80040F05);
constexpr HRESULT BRO_E_DB_NOTSUPPORTED = PAVENTO_HR(0x80040F06);
constexpr HRESULT BRO_E_DB_CHANGED = PAVENTO_HR(0x80040F07);
constexpr HRESULT BRO_E_DB_INTRANSACTION = PAVENTO_HR(0x80040F08);
constexpr HRESULT BRO_E_DB_NOTRANSACTION = PAVENTO_HR(0x80040F09);
constexpr HRESULT BRO_E_DB_NOITEM = PAVENTO_HR(0x80040F0A);
constexpr HRESULT BRO_E_DB_NORECORD = PAVENTO_HR(0x80040F0B);
constexpr HRESULT BRO_E_DB_CLOSED = PAVENTO_HR(0x80040F0C);
constexpr HRESULT BRO_E_DB_ILLEGAL = PAVENTO_HR(0x80040F0D);
constexpr HRESULT BRO_E_DB_ARGUMENT = PAVENTO_HR(0x80040F0E);
constexpr HRESULT BRO_E_DB_READONLY = PAVENTO_HR(0x80040F0F);
constexpr HRESULT BRO_E_LOCKED = PAVENTO_HR(0x80040F19);       // object locked elsewhere
constexpr HRESULT BRO_E_LOCKTIMEOUT = PAVENTO_HR(0x80040F1F);  // lock wait timed out

struct MessageText {
  HRESULT code;
  const wchar_t* text;
};

// The table, in ascending order of the codes (as unsigned numbers): the
// system's own codes and the few platform codes the system reports.
PAVENTO_API std::span<const MessageText> message_table();

// The table's text of a code; null when it has none. A data-layer code gives
// the text of the system's code it maps to.
PAVENTO_API const wchar_t* find_message_text(HRESULT hr);

// The table's text, else a generic text naming the code in hex:
// "Wystąpił nieoczekiwany błąd (kod 0x80004005)." for a failure,
// "Operacja zakończona (kod 0x00000001)." for a success code.
PAVENTO_API std::wstring message_text(HRESULT hr);

// One argument of a formatted message: an integer, a real number or a text
// (a narrow text is UTF-8).
class PAVENTO_API MessageArg {
 public:
  enum class Kind { Signed, Unsigned, Real, Text };

  template <std::integral T>
    requires(!std::same_as<T, bool>)
  MessageArg(T value) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      signed_ = value;
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = value;
    }
  }
  MessageArg(double value) : kind_(Kind::Real), real_(value) {}
  MessageArg(const wchar_t* text) : kind_(Kind::Text), text_(text ? text : L"") {}
  MessageArg(std::wstring_view text) : kind_(Kind::Text), text_(text) {}
  MessageArg(const std::wstring& text) : kind_(Kind::Text), text_(text) {}
  MessageArg(const char* utf8);
  MessageArg(const std::string& utf8);

  Kind kind() const { return kind_; }
  int64_t as_signed() const { return signed_; }
  uint64_t as_unsigned() const { return unsigned_; }
  double as_real() const { return real_; }
  const std::wstring& as_text() const { return text_; }

 private:
  Kind kind_ = Kind::Text;
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
  double real_ = 0;
  std::wstring text_;
};

// Formats a message pattern as FormatMessage does, to at most max_length
// characters:
//   %1 .. %99        the argument of that number (1-based);
//   %1!fmt!          the argument with a printf conversion: flags, width,
//                    precision (no '*'), a length modifier (ignored) and one
//                    of d i u o x X c for integers, e E f F g G for real
//                    numbers (integers are taken as reals), s S for texts;
//                    any other pairing gives the argument's plain form;
//   %n newline, %r carriage return, %t tab, %space, %. %! %% the character;
//   %0               ends the message.
// An insert whose argument is missing stays in the text as it stands. Width
// and precision count at most max_length.
PAVENTO_API std::wstring format_message(std::wstring_view pattern, std::span<const MessageArg> args,
                                        size_t max_length);

}  // namespace varimo

// The system's message text for an HRESULT, formatted with arguments into a
// buffer of 512 characters: the text is cut to 511 characters, so that it
// fits with its terminator wherever the 512-character limit is relied on.
class PAVENTO_API CBroSmartMessage {
 public:
  static constexpr size_t kBufferSize = 512;
  static constexpr size_t kMaxLength = kBufferSize - 1;

  // The text of hr (message_text) with the arguments; returns its length.
  template <class... Args>
  int FormatMessageA(HRESULT hr, const Args&... args) {
    const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
    return Format(hr, list);
  }
  // The same over a pattern of the caller's.
  template <class... Args>
  int FormatMessageFromText(std::wstring_view pattern, const Args&... args) {
    const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
    return FormatText(pattern, list);
  }

  int Format(HRESULT hr, std::span<const varimo::MessageArg> args);
  int FormatText(std::wstring_view pattern, std::span<const varimo::MessageArg> args);

  const std::wstring& GetText() const { return text_; }
  const wchar_t* c_str() const { return text_.c_str(); }
  operator const wchar_t*() const { return text_.c_str(); }
  size_t GetLength() const { return text_.size(); }

 private:
  std::wstring text_;
};

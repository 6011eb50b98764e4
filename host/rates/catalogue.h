// The vocabulary of statutory rate names: for each name its value type, the
// unit and decimals shown beside a bound control, and the choice list of the
// integer/choice names.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace rates {

// Value types as the rates service numbers them (put value type).
enum class ValueType : int32_t {
  Amount = 0,  // amount or percentage, answered as VT_CY
  YesNo = 1,   // VT_BOOL
  Choice = 2,  // integer or choice, VT_I4
  Text = 4,    // VT_BSTR
};

struct Choice {
  int32_t value;
  std::wstring_view text;
};

struct RateName {
  std::wstring_view name;   // the key, compared exactly
  ValueType type;
  std::wstring_view unit;   // "zł", "%", a label, or empty
  int32_t decimals;
  std::span<const Choice> choices;  // non-empty only for names of type Choice
};

// Every rate name, in the order of the vocabulary.
std::span<const RateName> catalogue();

// The entry of a name, or nullptr. The comparison is exact: case, spaces and
// Polish letters all count ("płaca minimalna" is not "Płaca minimalna").
const RateName* find_rate(std::wstring_view name);

// The VARIANT type a value of this type is answered with.
VARTYPE variant_type(ValueType type);

// The value type numbered n, false when n numbers none.
bool value_type_from_number(int32_t n, ValueType* out);

// The choice list as the service takes it: for each choice its value, a TAB,
// its text and a LF. Empty for names without choices.
std::wstring choice_list_text(const RateName& rate);

// True when value is one of the rate's choices.
bool is_choice(const RateName& rate, int32_t value);

}  // namespace rates

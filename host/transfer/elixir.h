// The transfer file a Polish bank imports: Elixir-O. One order a line
// (CR LF), fields separated by commas, texts in double quotes, a text of
// several lines joined by "|" (at most 4 lines of 35 characters), code page
// CP852. A domestic transfer is: 110, the execution date YYYYMMDD, the amount
// in grosze, the payer's bank settlement number, 0, the payer's account, the
// payee's account, the payer's name and address, the payee's, 0, the payee's
// bank settlement number, the title, "", "", "51", the order's reference.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/transfer/transfer.h"

namespace host::transfer {

// The 26 digits of a Polish account (NRB) written with or without blanks,
// dashes or a leading "PL"; empty when it is not 26 digits or its check
// digits are wrong (ISO 7064 mod 97-10).
std::string nrb_digits(std::wstring_view account);

// The text in lines of at most `width` characters, broken at blanks (a word
// longer than a line is cut), the given line breaks kept; at most `lines`
// lines, *cut set when more would be needed.
std::vector<std::wstring> text_lines(std::wstring_view text, size_t width, size_t lines, bool* cut);

// The text in CP852; a character outside it becomes "?".
std::string to_cp852(std::wstring_view text);
std::wstring from_cp852(std::string_view text);

// The name on a transfer's name and address (its first line).
std::wstring owner_name(std::wstring_view nameAndAddress);

// The file of the transfers, in CP852. An account with wrong check digits
// fails the whole file (com::com_error E_INVALIDARG naming its owner);
// *notes gets a line for each title cut to 4 lines of 35 characters.
std::string elixir_file(const std::vector<Transfer>& transfers, std::vector<std::wstring>* notes);

}  // namespace host::transfer

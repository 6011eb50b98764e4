// The host stand-in of the text component (itf.h): the text of the id given,
// its tags filled from the printed object's data set 0 and its contract.
// Tags of a bill: {NUMER} ru_Numer, {DATA} ru_DataWystawienia, {KWOTA}
// ru_KwotaRachunku, {DO_WYPLATY} ru_PracownikOtrzymuje, {UMOWA} the
// contract's number, {PRACOWNIK} the employee's name, {DZIEN} the date of
// slot 19, {OKRES_OD} and {OKRES_DO} the period of slot 20 (YYYY-MM-DD);
// another tag stays as it is. Every call is logged with host::payroll's call
// log (component CLSID_HostTextComponent, interface IHostTextComponent, slots
// 3, 4, 15, 17, 19, 20 and 51), where a test can make a call fail.
//
// The text preview stand-in fills the text it is given through the text
// component and writes it as an HTML page, a new file "tresc-N.html" in its
// folder each time; its slot 4 is logged the same way (CLSID_HostTextPreview,
// IHostTextPreview) with the file as its answer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/itf/texts.h"

namespace host::texts {

// Registers the component in the program's class table
// ("Pavento.HostTresc.1"); the cookie for com::revoke_class.
DWORD register_text_component();

// Registers the preview ("Pavento.HostPodgladTresci.1").
DWORD register_text_preview();
// The folder the previews go to; empty: the settings folder's "podglad".
void set_preview_folder(std::filesystem::path folder);
// The files written since the last clear_previews, in order.
std::vector<std::filesystem::path> previews();
void clear_previews();
// The page of a filled text.
std::wstring PreviewHtml(const std::wstring& filled);

}  // namespace host::texts

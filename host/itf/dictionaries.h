// The host's dictionaries that add buttons open: numbering formats (the
// creation value is the document kind, 3 payroll lists), categories and
// SMS categories, document texts (the creation value the text kind, 6
// bills); the bill texts' dictionary.
#pragma once

#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_HostNumberingFormats = make_guid("{F0E26E7F-2D3D-4710-885A-755658EFDD2F}");
inline constexpr CLSID CLSID_HostCategories = make_guid("{FD63F49B-5356-428F-A371-BD90B1999B70}");
inline constexpr CLSID CLSID_HostSmsCategories = make_guid("{BA8F3AD1-810C-4A54-91CA-B3F533356B3F}");
inline constexpr CLSID CLSID_HostDocumentTexts = make_guid("{B31290E8-B27D-4D6A-A6DD-56FF4F82D43B}");
// The host's dictionary as an object (a parameter entry opened as one): Load
// takes the dictionary's number, OpenView shows that dictionary's window.
inline constexpr CLSID CLSID_HostDictionaryObject = make_guid("{6C94E2B0-1D3F-4A87-9E56-B0D7C3A1F215}");
inline constexpr CLSID CLSID_HostBillTexts = make_guid("{0BE1F7FF-65B0-4A54-B78C-7394BA4272E2}");
// The entries of the contract-text dictionaries (civil-law and employment).
inline constexpr CLSID CLSID_HostCivilContractTexts = make_guid("{DD1A700A-362A-4AAA-A239-F4A1974223AD}");
inline constexpr CLSID CLSID_HostEmploymentContractTexts = make_guid("{EAEB7423-64D5-4BBB-A013-C1822972FDE5}");

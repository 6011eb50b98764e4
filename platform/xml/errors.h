// Failure codes of the XML layer. The description of each failure is set as
// the thread's error information.
#pragma once

#include "platform/com/types.h"

namespace xml {

constexpr HRESULT XML_E_PARSE = PAVENTO_HR(0x8004A001);        // malformed XML; the parse error tells line and column
constexpr HRESULT XML_E_XPATH = PAVENTO_HR(0x8004A002);        // bad XPath expression, or one that gives no nodes
constexpr HRESULT XML_E_INVALIDCHAR = PAVENTO_HR(0x8004A003);  // text holds a character XML 1.0 does not allow
constexpr HRESULT XML_E_INVALIDNAME = PAVENTO_HR(0x8004A004);  // not a valid element or attribute name
constexpr HRESULT XML_E_HIERARCHY = PAVENTO_HR(0x8004A005);    // the node cannot be placed there
constexpr HRESULT XML_E_WRITERSTATE = PAVENTO_HR(0x8004A006);  // writer events out of order
constexpr HRESULT XML_E_IO = PAVENTO_HR(0x8004A007);           // a file could not be read or written

}  // namespace xml

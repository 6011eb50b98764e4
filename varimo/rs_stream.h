// Streams to and from a column of the current row and a file.
//
// A binary column holds the stream's bytes as they are; a text column holds
// them read as UTF-8 (and gives its text back as UTF-8), so text written
// through a stream comes back unchanged. Streams handed out are memory
// streams positioned at their start; a stream handed in is read whole, from
// its start.
#pragma once

#include "platform/com/com.h"
#include "platform/db/ado.h"

// The column of the current row into a new stream. A NULL value gives an
// empty stream and S_FALSE. A value that is neither bytes nor text gives
// DISP_E_TYPEMISMATCH; no current row the data layer's ADO_E_BOFEOF.
PAVENTO_API HRESULT StreamFromRs(db::Recordset* rs, const wchar_t* column, IStream** stream);
// The whole stream into the column of the current row (the row is not
// written to the database: Update or UpdateBatch does that).
PAVENTO_API HRESULT StreamToRs(db::Recordset* rs, const wchar_t* column, IStream* stream);

// The file's bytes into a new stream. A path that does not exist gives
// E_FILE_NOT_FOUND (E_PATH_NOT_FOUND when a folder of it is missing).
PAVENTO_API HRESULT StreamFromFile(const wchar_t* path, IStream** stream);
// The whole stream into the file, replacing it. The bytes go to a new file
// beside it that then takes its name, so a failure leaves the old file as it
// was.
PAVENTO_API HRESULT StreamToFile(const wchar_t* path, IStream* stream);

// Constants and plain types that the host interfaces pass: object states,
// change kinds, row command ids, table descriptors and error-list entries.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "varimo/errorinfo.h"  // PTX_OBJECT_ERROR_INFO

// The window handle, declared as the UI layer declares it.
struct HWND__;
using HWND = HWND__*;

// States of a business object.
constexpr LONG PTX_STATE_NONE = 0;
constexpr LONG PTX_STATE_NEW = 1;
constexpr LONG PTX_STATE_EDIT = 2;
constexpr LONG PTX_STATE_LOADED = 3;

// Kinds of an object-change notification.
constexpr LONG PTX_CHANGE_REFRESH = 0;
constexpr LONG PTX_CHANGE_ADDED = 1;
constexpr LONG PTX_CHANGE_CHANGED = 2;
constexpr LONG PTX_CHANGE_DELETED = 3;

// Row commands of a list window; the command is the base plus the index of
// the object class (0 to 15).
constexpr UINT ID_PTX_OBJECT_NEW = 0x3400;
constexpr UINT ID_PTX_OBJECT_EDIT = 0x3410;
constexpr UINT ID_PTX_OBJECT_DELETE = 0x3420;
constexpr UINT ID_PTX_OBJECT_PRINT = 0x3430;
constexpr UINT ID_PTX_OBJECT_SHOW = 0x3440;
constexpr UINT ID_PTX_OBJECT_DUPLICATE = 0x3450;
constexpr UINT PTX_OBJECT_CLASSES = 16;

// Kinds of a data set in a table descriptor.
constexpr LONG PTX_DATASET_MAIN = 0;
constexpr LONG PTX_DATASET_CHILD = 1;
constexpr LONG PTX_DATASET_GRANDCHILD = 2;

// One data set of a business object, as the data provider reads and writes
// it. The object owns the texts; the provider fills the host words.
struct PTX_TABLE_DESCRIPTOR {
  LONG index = 0;                // data-set number, its index in the array
  LONG kind = PTX_DATASET_MAIN;  // main row, child rows or grandchild rows
  LONG parent = -1;              // index of the parent data set
  LPCOLESTR alias = nullptr;     // data-set name
  LPCOLESTR table = nullptr;
  LPCOLESTR key = nullptr;       // key column
  LPCOLESTR link = nullptr;      // column holding the parent's key; empty for the main set
  LPCOLESTR columns = nullptr;   // "*" for all, or a column list
  LPCOLESTR filter = nullptr;    // fixed condition or order text; may be empty
  LONG option1 = 0;
  LONG option2 = 0;
  LONG host[3] = {0, 0, 0};      // filled by the data provider
};


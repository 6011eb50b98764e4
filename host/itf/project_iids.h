// Interface ids of this project's own, for the host interfaces whose ids
// nothing outside fixes. Generated once at random; never reuse or change one.
#pragma once

#include "platform/com/unknown.h"

// Ties each of the project's own host interfaces to a fixed interface id at compile time, without
// needing any interface's definition. The types are only declared here, PAVENTO_IID then attaches
// an id to each, and the IID_ constants read those ids back through iid_of. That order matters,
// since a binding names a declared type and a constant needs its binding.
struct IPtxDataSetup;
struct IPtxDataCallback;
struct IPtxText;
struct IPtxObjProperties;
struct IPtxOx2Events;
struct IPtxItemSerializer;
struct IBroSpyObj;
struct IBroSpyObjTables;
struct IPtxParameterItem;
struct IPtxService;
struct IPtxServiceView;
struct IPtxServiceCtx;
struct IErpService;
struct IErpQueryNotImplemented;
struct IErpViewInfo;
struct ITodayWindow;
struct IHostProduct;
struct IRateValueList;
struct IHostFrame;

// The braced text is the interface's identity for QueryInterface. If caller and implementer are
// built with different text, the request no longer matches, even though the C++ type name is the
// same.
PAVENTO_IID(IPtxDataSetup, "{30155DF2-D879-4A7F-B2F7-6476A1AD6F8C}");
PAVENTO_IID(IPtxDataCallback, "{FE71E0D9-4F4C-4428-81E9-E45F5C7220EA}");
PAVENTO_IID(IPtxText, "{B943F607-FAA2-480C-BB55-801F9F73A37A}");
PAVENTO_IID(IPtxObjProperties, "{9B959C89-31B4-401B-867B-CA742F50BFF8}");
PAVENTO_IID(IPtxOx2Events, "{83A847DF-D49B-42B3-BB32-6DEFDD13B53F}");
PAVENTO_IID(IPtxItemSerializer, "{56F2BF33-2F28-45BD-A678-928A2096C6D3}");
PAVENTO_IID(IBroSpyObj, "{A6C39786-B41F-45F0-899A-7C374989471E}");
PAVENTO_IID(IBroSpyObjTables, "{826ED3CD-B743-4EF8-A026-538B86A20896}");
PAVENTO_IID(IPtxParameterItem, "{C7ADB073-F31D-46D3-B8DA-4A1EDD635E8F}");
PAVENTO_IID(IPtxService, "{D98CF8FE-BF2F-4299-8E7C-76820CC6F43F}");
PAVENTO_IID(IPtxServiceView, "{406FC1CC-BF30-4030-87F5-CAFA63424B46}");
PAVENTO_IID(IPtxServiceCtx, "{0AB208B7-BAC4-4C36-BD76-2092B5430B35}");
PAVENTO_IID(IErpService, "{E10DC489-8D77-4F04-8499-40BB94FDAEFE}");
PAVENTO_IID(IErpQueryNotImplemented, "{686A7338-E89F-4E59-9D31-C95D2AE8EAB7}");
PAVENTO_IID(IErpViewInfo, "{AE8AFF7D-E428-4C47-ABA9-4AB353B55353}");
PAVENTO_IID(ITodayWindow, "{CDAFB9F3-2F61-48DC-92D9-4619E8ACF982}");
// Only the binding is made here. product.h includes this header and defines IID_IHostProduct after
// the full interface, so a second constant here would be a redefinition.
PAVENTO_IID(IHostProduct, "{D032B41B-3CA2-4D95-BF75-4483BFF803EF}");
// Code can get this id with iid_of<IRateValueList>().
PAVENTO_IID(IRateValueList, "{D5B39B97-15A8-4F21-A14D-6BC4E8B5CF51}");
PAVENTO_IID(IHostFrame, "{9E4C2B71-0D3A-4F86-A5B2-7C61E08D94F3}");

// Being inline, each constant is one object shared by all translation units that include the
// header, rather than a copy in each.
inline constexpr IID IID_IPtxDataSetup = iid_of<IPtxDataSetup>();
inline constexpr IID IID_IPtxDataCallback = iid_of<IPtxDataCallback>();
inline constexpr IID IID_IPtxText = iid_of<IPtxText>();
inline constexpr IID IID_IPtxObjProperties = iid_of<IPtxObjProperties>();
inline constexpr IID IID_IPtxOx2Events = iid_of<IPtxOx2Events>();
inline constexpr IID IID_IPtxItemSerializer = iid_of<IPtxItemSerializer>();
inline constexpr IID IID_IBroSpyObj = iid_of<IBroSpyObj>();
inline constexpr IID IID_IBroSpyObjTables = iid_of<IBroSpyObjTables>();
inline constexpr IID IID_IPtxParameterItem = iid_of<IPtxParameterItem>();
inline constexpr IID IID_IPtxService = iid_of<IPtxService>();
inline constexpr IID IID_IPtxServiceView = iid_of<IPtxServiceView>();
inline constexpr IID IID_IPtxServiceCtx = iid_of<IPtxServiceCtx>();
inline constexpr IID IID_IErpService = iid_of<IErpService>();
inline constexpr IID IID_IErpQueryNotImplemented = iid_of<IErpQueryNotImplemented>();
inline constexpr IID IID_IErpViewInfo = iid_of<IErpViewInfo>();
inline constexpr IID IID_ITodayWindow = iid_of<ITodayWindow>();
inline constexpr IID IID_IHostFrame = iid_of<IHostFrame>();

// Per-form controller files: one XML file per form, named after the ProgID
// of its service or object with ".xml", in the common application-data
// folder ($PAVENTO_APPDATA, else "appdata" in the settings folder). The
// format is this project's:
//
//   <cfg>
//     <assoc>
//       <assoc_service progid="Pavento.Lista.1">
//         <module text="Listy płac" command="13500"/>   <!-- an associated module -->
//       </assoc_service>
//     </assoc>
//   </cfg>
//
// A missing file is an empty configuration; a file that cannot be read is an error.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com/ptr.h"
#include "platform/ui/menu.h"
#include "platform/xml/dom.h"

std::filesystem::path CommonAppDataFolder();
std::filesystem::path FormConfigPath(std::wstring_view progId);

class CFormConfig {
 public:
  // Reads the file of the ProgID; throws com_error for a file that is there
  // but is no such XML.
  explicit CFormConfig(std::wstring_view progId);
  bool Exists() const { return doc_ != nullptr; }
  IXMLDOMDocument2* Document() const { return doc_.get(); }
  const std::wstring& ProgId() const { return progId_; }

 private:
  std::wstring progId_;
  com::ComPtr<IXMLDOMDocument2> doc_;
};

// CPtxAssocSvc::LoadAssocMenu: the associated modules of the ProgID's node
// ("/cfg/assoc/assoc_service[@progid='...']") as menu items; the number added.
struct CPtxAssocSvc {
  static int LoadAssocMenu(ui::CMenu* menu, std::wstring_view progId);
};

// The host's own classes, registered in the program's class table when the
// program starts; the host's synchronised objects tell the synchronisation
// of their saves.
#include "base/object/sync.h"
#include "host/accounting/accounting.h"
#include "host/cashdoc.h"
#include "host/customtabs/definition.h"
#include "host/dictionaries/dictionaries.h"
#include "host/dictionaries/dictwindow.h"
#include "host/numbering/numbering.h"
#include "host/params/institution.h"
#include "host/params/update.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/rates_service.h"
#include "host/sms/client.h"
#include "host/sync/objects.h"
#include "host/tags/objects.h"
#include "host/tags/recipients.h"
#include "host/transfer/transfer.h"
#include "payroll/print/hostprint.h"
#include "host/texts/texts.h"

namespace {

[[maybe_unused]] const bool registered = [] {
  // The objects the SMS tags read and the SMS window's recipient components;
  // a host component of the same class registered below is the one served.
  host::tags::register_recipient_components();
  host::tags::register_tag_objects();
  host::register_rates_service();
  host::params::register_parameters_update();
  host::params::register_institution();
  host::payroll::register_payroll_classes();
  host::numbering::register_numbering();
  host::dictionaries::register_dictionaries();
  host::customtabs::register_customtab_classes();
  host::accounting::register_accounting();
  host::transfer::register_bank_transfer();
  host::texts::register_text_component();
  host::texts::register_text_preview();
  host::register_cash_document();
  host::register_bank_operation();
  payroll::print::InstallHostPrint();
  host::payroll::record_calls(false);
  host::sync::register_objects();
  sms::InstallSmsService();
  pavento::sync::SetSyncTypePredicate(&host::sync::is_synchronised);
  return true;
}();

}  // namespace

// The host's read-only objects that the SMS tags read, over the company
// database: the contractor's contact person, the user, the institution as a
// party, the partner, the CRM task with its data object, the transaction,
// the due, the company (id 1) and the voivodeship and country dictionaries
// (IPtxText gives the name). Each loads by id through IPtxItem and gives its
// data sets through IPtxData:
//   contact person: 0 kh_Pracownik, 1 main address (type 12), 2 its phone
//     numbers (tel__Ewid), 4 and 5 its correspondence and delivery
//     addresses (types 13 and 14);
//   user: 0 pd_Uzytkownik, 2 address (type 15), 3 its phone numbers;
//   institution: 0 is__Instytucja, 1 address (type 5), 2 its phone numbers;
//   partner: 0 pd_Wspolnik, 1 address (type 6), 2 its phone numbers;
//   CRM task: 0 crm_Zadanie; transaction: 0 tr__Transakcja; due: 0 nz__Finanse;
//   company: 0 pd__Podmiot, 1 address (type 8);
//   voivodeship, country: 0 sl_Wojewodztwo, sl_Panstwo.
// The contractor and the employee are the host's objects of host/sync and
// host/payroll; documents come from the document factory of host/sync.
#pragma once

#include <vector>

#include "host/itf/tags.h"

namespace host::tags {

// Registers every class above but the institution in the process's class
// table; the cookies for com::revoke_class. The institution's class id is
// the plan-institution object's of host/params in this stand-in, so it is
// registered apart, where no plan institution is wanted.
std::vector<DWORD> register_tag_objects();
DWORD register_party_institution();

}  // namespace host::tags

// The stored procedures of the basic payroll's employment contracts, which
// the data layer runs for every connection of the process:
//   spWzt_SprawdzDatyWyplat (idUmowy, dataOd, dataDo; out saWyplatyPrzed,
//     saWyplatyPo): payouts of the contract on lists of a month before the
//     start's month, or after the end's month (no end: none after);
//   spWzt_SprawdzInneUmowyOkr (idUmowy, dataOd, dataDo, idPracownika; out
//     saUmowy): another contract of the employee whose period (its start to
//     the earlier of its end and its termination) meets dataOd to dataDo
//     (no dataDo: without end);
//   spWzt_SprawdzInneUmowyNieokr (idUmowy, dataOd, idPracownika; out
//     saUmowy): 1 when another open-ended contract (kind 1) of the employee
//     is not terminated, else 2 when another one reaches dataOd or later,
//     else 0.
// A NULL idUmowy excludes no contract. Parameters are found by name.
#pragma once

namespace schema {

// Registers the procedures (once; later calls do nothing).
void register_procedures();

}  // namespace schema

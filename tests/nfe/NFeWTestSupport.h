// Sample NF-e documents shared by the writer tests.
#pragma once

#include "nfe/NFe.h"

namespace nfewtest {

// 10 March 2014 at 14:30:05 (no daylight saving in SP).
TDateTime SampleEmissionDate();

// A document of `version` issued in SP by a company with one item and its totals, numeric
// code 12345678 and no Id: every head group but avulsa, retirada, entrega and the references
// is filled.
void FillSample(kivNFe::TNFe& nfe, double version);
// Adds one referenced document of each kind.
void AddReferences(kivNFe::TNFe& nfe);
// Makes the issuer a person identified by CPF.
void MakeCpfIssuer(kivNFe::TNFe& nfe);
// Makes the recipient a company abroad (China, 1600) without CNPJ.
void MakeForeignRecipient(kivNFe::TNFe& nfe);
// Fills the pick-up and delivery places and the public-agency issue.
void AddPlacesAndAvulsa(kivNFe::TNFe& nfe);
// Fills the protocol of an authorised document.
void Authorise(kivNFe::TNFe& nfe);

}  // namespace nfewtest

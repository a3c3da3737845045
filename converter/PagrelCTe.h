// CT-e page conversion: a saved CT-e consultation page in, CT-e XML out. The fillers read the
// reduced page (PagrelCTePage.h) into a CT-e model, one group of the model each. All text is
// Windows-1252. Module state (PageAccessKey) makes conversions strictly one at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cte/CTe.h"

namespace ZemoPagrelCTe {

// The digits of the access key read from the page by the last ReadIdentification.
extern std::string PageAccessKey;

// The CT-e XML of the decoded (Windows-1252) page, with "CTe" + the page's key as the Id of
// infCte. Raises an Exception when the page is not a CT-e page (no 44-digit model-57 key), shows
// an ICMS situation the conversion does not handle, or holds a number that cannot be read.
// `alerts`, when given, receives the writer's alerts about the document, one per entry (none
// for a page the readers know whole).
// The page is taken over and let go once reduced, so that a large page is not held next to the
// document made from it.
std::string CTePageToXml(std::string page, std::vector<std::string>* alerts = nullptr);

// ---- Fillers: each reads its labels from the text named and fills its part of the model ----

// Key, identification, protocol and signature values; sets PageAccessKey.
void ReadIdentification(std::string_view reduced, morvCTe::TCTe& cte);
// Characteristics, delivery date and observations (Compl).
void ReadComplement(std::string_view reduced, morvCTe::TCTe& cte);
// Emit and its address, from the issuer section.
void ReadIssuer(std::string_view section, morvCTe::TCTe& cte);
// Dest and its address, from the recipient section.
void ReadRecipient(std::string_view section, morvCTe::TCTe& cte);
// Rem, its address and the electronic and paper invoices it sent.
void ReadSender(std::string_view reduced, morvCTe::TCTe& cte);
// Ide.toma4 when the payer section's relation to the cargo is "Outros"; nothing otherwise.
void ReadOtherPayer(std::string_view section, morvCTe::TCTe& cte);
// vPrest with its value components.
void ReadServiceValues(std::string_view reduced, morvCTe::TCTe& cte);
// infCarga with its quantities, the road modal and the ICMS situation (00 or 40 only; raises
// an Exception naming any other, or a missing one).
void ReadCargoAndTaxes(std::string_view reduced, morvCTe::TCTe& cte);

// ---- Cell values ----

// A raw cell as text: markup removed, then character references decoded once
// (htmltext::DecodeReferences), then blanks, line breaks and no-break spaces collapsed to
// single blanks, trimmed.
std::string CellText(std::string_view raw);
// The digits of CellText(raw), read straight from a cell without markup or references.
std::string CellDigits(std::string_view raw);
// The cleaned value of the first "<tag>" in the text (CellText of TagValue).
std::string CellValue(std::string_view tag, std::string_view text);
// Splits an address shown as "street, number" at its last comma. Without a comma, or with
// nothing after the last one, the number is "SEM NUMERO"; both parts trimmed.
void SplitStreetAndNumber(std::string_view address, std::string& street, std::string& number);

}  // namespace ZemoPagrelCTe

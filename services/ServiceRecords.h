// The records the CT-e service clients compose from a request and its reply and write to disk
// (namespace ZemoServiceRecords): the processed cancellation, voiding and event documents, the
// combined document-and-events file, their file names, and the checks that keep a reply from
// choosing where a file goes or from making a file that is not XML.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/DateTime.h"

namespace morvEventoCTe {
class TInfEvento;
}

namespace ZemoServiceRecords {

// The layout version every record is written with.
inline constexpr std::string_view RecordVersion = "1.04";

// True when the key a reply names is 44 digits and the very key that was asked about; only then
// may a file be named or looked up after it.
bool IsQueriedKey(std::string_view replyKey, std::string_view queriedKey);

// Why an answer about another key than the one asked about (`answered`, `asked`) changes nothing:
// the result message every client gives it.
std::string ForeignKeyMessage(std::string_view answered, std::string_view asked);

// `<?xml version="1.0" encoding="UTF-8" ?>` + `<root versao="1.04" xmlns="(CT-e namespace)">` +
// the request + the reply + `</root>`, for "procCancCTe" and "procInutCTe". The reply loses a
// leading XML declaration (it is the content of the SOAP result element). Empty when either part
// is empty.
std::string ProcRecord(std::string_view root, std::string_view request, std::string_view reply);

// The event-with-protocol document "procEventoCTe": the event's "infEvento" and its signature's
// "SignedInfo", "SignatureValue" and "KeyInfo" taken from the signed request (which carries one
// event), and the result's "infEvento" element as the reply holds it. Empty when any of these is
// missing, so that no event document is made without its event, its signature or its result.
std::string ProcEventoCTe(const std::string& signedRequest, std::string_view resultElement);

// The file name of an event document: key + six-digit type code + sequence (two digits at least)
// + "-procEventoCTe.xml". Raises the event model's error for a type without a code.
std::string ProcEventoFileName(const morvEventoCTe::TInfEvento& event);

// The combined document "CTeDFe": the content of the authorised document's "cteProc" inside
// "procCTe", then, inside one "procEventoCTe", the reply's text from its first "<procEventoCTe"
// up to its "</retConsSitCTe". Empty when the authorised text is empty or has no "cteProc", or the
// reply holds no event or no end of "retConsSitCTe".
std::string CTeDFe(std::string_view authorised, std::string_view situationReply);

// True when the single-byte text, taken as UTF-8 on disk, is a well-formed XML document;
// `error` gets the parser's first message otherwise.
bool IsWellFormed(std::string_view text, std::string& error);

// A summary's date-time: short date, a blank and long time ("dd/mm/yyyy hh:nn:ss"), the time left
// out at midnight; empty for 0 when `emptyWhenZero`.
std::string SummaryDateTime(TDateTime value, bool emptyWhenZero);

// Lines of a call's summary, in order: each its label (with the separator the summary shows,
// "Ambiente : ") and its value, ended by CR LF.
std::string SummaryLines(std::initializer_list<std::pair<std::string_view, std::string>> lines);

}  // namespace ZemoServiceRecords

/*
 * Builds the CT-e record files from request and reply text by string concatenation. ProcRecord,
 * ProcEventoCTe and CTeDFe share Declaration and Opening for their envelopes, and each returns an
 * empty string when a needed part is missing, so the caller can skip writing. The remaining
 * helpers check reply keys, build event file names, test that text parses as XML, and format
 * summary lines.
 */
#include "services/ServiceRecords.h"

#include "foundation/Leitor.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "services/EventoCTe.h"
#include "services/XmlEngine.h"

namespace ZemoServiceRecords {

namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
constexpr std::string_view CTeNamespace = "http://www.portalfiscal.inf.br/cte";
constexpr std::string_view SignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

// For example, Opening("procEventoCTe", true) gives `<procEventoCTe versao="1.04" xmlns="(CT-e
// namespace)">`. Inner elements pass false and so inherit the default namespace of the element
// around them.
std::string Opening(std::string_view root, bool withNamespace) {
  std::string tag = "<" + std::string(root) + " versao=\"" + std::string(RecordVersion) + "\"";
  if (withNamespace) tag += " xmlns=\"" + std::string(CTeNamespace) + "\"";
  return tag + ">";
}

// A reply's content may begin with its own declaration, which cannot stand inside a record.
std::string_view WithoutDeclaration(std::string_view text) {
  // Leading bytes up to 32 (space and control characters) are skipped before looking for "<?xml".
  // For example, "\r\n<?xml ... ?><r/>" becomes "<r/>". Without a closing "?>" the text is
  // returned unchanged.
  std::size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
  if (text.substr(start, 5) == "<?xml") {
    const std::size_t end = text.find("?>", start);
    if (end != std::string_view::npos) return text.substr(end + 2);
  }
  return text;
}

}  // namespace

bool IsQueriedKey(std::string_view replyKey, std::string_view queriedKey) {
  // Size is checked first, then digits, then equality. A 43-digit key fails at once, and a
  // different 44-digit key fails only at the comparison.
  return replyKey.size() == 44 && ZemoUtil::IsAllDigits(replyKey) && replyKey == queriedKey;
}

std::string ForeignKeyMessage(std::string_view answered, std::string_view asked) {
  return "A resposta refere-se à chave de acesso \"" + std::string(answered) + "\", não à chave \"" +
         std::string(asked) + "\"; nenhum documento ou arquivo foi atualizado.";
}

std::string ProcRecord(std::string_view root, std::string_view request, std::string_view reply) {
  const std::string_view answer = WithoutDeclaration(reply);
  // Trim only decides emptiness; the untrimmed request and answer are what get concatenated.
  if (rtl::Trim(request).empty() || rtl::Trim(answer).empty()) return {};
  return std::string(Declaration) + Opening(root, true) + std::string(request) + std::string(answer) + "</" +
         std::string(root) + ">";
}

std::string ProcEventoCTe(const std::string& signedRequest, std::string_view resultElement) {
  kivLeitor::TLeitor sent;
  sent.Arquivo = signedRequest;
  // Each of the four parts is taken by its own extract from the whole request text, and all must
  // be non-empty.
  const std::string event = sent.ExtractGroup(1, "infEvento");
  const std::string signedInfo = sent.ExtractGroup(1, "SignedInfo");
  const std::string signatureValue = sent.ExtractGroup(1, "SignatureValue");
  const std::string keyInfo = sent.ExtractGroup(1, "KeyInfo");
  // rfind with position 0 is a prefix test on the trimmed result. For example, "  <infEvento
  // Id=...>" passes, while "<retEventoCTe>" does not.
  const std::string result = rtl::Trim(resultElement);
  if (event.empty() || signedInfo.empty() || signatureValue.empty() || keyInfo.empty() ||
      result.rfind("<infEvento", 0) != 0)
    return {};

  // eventoCTe and retEventoCTe are opened without xmlns and inherit the namespace of
  // procEventoCTe; Signature declares its own.
  return std::string(Declaration) + Opening("procEventoCTe", true) + Opening("eventoCTe", false) + event +
         "<Signature xmlns=\"" + std::string(SignatureNamespace) + "\">" + signedInfo + signatureValue + keyInfo +
         "</Signature></eventoCTe>" + Opening("retEventoCTe", false) + result + "</retEventoCTe></procEventoCTe>";
}

std::string ProcEventoFileName(const morvEventoCTe::TInfEvento& event) {
  return event.chCTe + event.GetEventTypeCode() + ZemoUtil::IntToZeroPadded(event.nSeqEvento, 2) +
         "-procEventoCTe.xml";
}

std::string CTeDFe(std::string_view authorised, std::string_view situationReply) {
  if (authorised.empty()) return {};
  // The events must start before the end tag; a "</retConsSitCTe" ahead of the first
  // "<procEventoCTe" gives an empty result.
  const std::size_t events = situationReply.find("<procEventoCTe");
  const std::size_t end = situationReply.find("</retConsSitCTe");
  if (events == std::string_view::npos || end == std::string_view::npos || end < events) return {};

  // The content of "cteProc": from the end of its opening tag to its closing tag.
  const std::size_t open = authorised.find("<cteProc");
  // contentStart stays npos when there is no "<cteProc", so one check below covers both cases.
  // rfind takes the last closing tag.
  const std::size_t contentStart = open == std::string_view::npos ? open : authorised.find('>', open);
  const std::size_t close = authorised.rfind("</cteProc>");
  if (contentStart == std::string_view::npos || close == std::string_view::npos || close <= contentStart) return {};
  // Worked example: with `<cteProc a="1">X</cteProc>`, contentStart is 14 and close is 16, so the
  // content is substr(15, 1), which is "X".
  const std::string_view content = authorised.substr(contentStart + 1, close - contentStart - 1);

  // The slice runs from the first "<procEventoCTe" up to "</retConsSitCTe", so every event group
  // and anything between them lands inside this one wrapper.
  return std::string(Declaration) + "<CTeDFe>" + Opening("procCTe", false) + std::string(content) + "</procCTe>" +
         Opening("procEventoCTe", false) + std::string(situationReply.substr(events, end - events)) +
         "</procEventoCTe></CTeDFe>";
}

bool IsWellFormed(std::string_view text, std::string& error) {
  error.clear();
  // The error string is cleared first, so a success leaves it empty. The text goes through the
  // Windows-1252 to UTF-8 conversion before parsing.
  return ZemoXmlEngine::Parse(text1252::ToUtf8(text), error) != nullptr;
}

std::string SummaryDateTime(TDateTime value, bool emptyWhenZero) {
  // Zero is treated as "no date" only when asked; otherwise it is formatted like any other value.
  if (value == 0 && emptyWhenZero) return {};
  const rtl::TimeParts time = rtl::DecodeTime(value);
  // All four parts must be zero to drop the time. For example, 00:00:00.001 still prints a time,
  // "00:00:00", because milliseconds are not shown.
  if (time.hour == 0 && time.minute == 0 && time.second == 0 && time.millisecond == 0)
    return rtl::FormatDateTime("dd/mm/yyyy", value);
  return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

std::string SummaryLines(std::initializer_list<std::pair<std::string_view, std::string>> lines) {
  std::string text;
  // No separator is added between label and value; the label carries it, as in "Ambiente : ".
  for (const auto& [label, value] : lines) {
    text += label;
    text += value;
    text += "\r\n";
  }
  return text;
}

}  // namespace ZemoServiceRecords

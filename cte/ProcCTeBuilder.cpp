// The builder of the authorised CT-e ("cteProc"): the CT-e element of a saved file followed by a
// "protCTe" taken from a saved batch-result reply, from a saved situation reply, or made from the
// record's own fields. Everything is done on the saved texts by searching tags, as the replies
// are read elsewhere.

#include <cstdint>

#include "cte/CTeW.h"
#include "cte/ProcCTe.h"
#include "foundation/Files.h"
#include "foundation/Leitor.h"
#include "foundation/Rtl.h"
#include "foundation/StringList.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace morvProcCTe {

namespace {

constexpr std::string_view kDeclaration = "?xml version=\"1.0\" encoding=\"UTF-8\"?";
constexpr std::string_view kMissingFile = "Arquivo não encontrado";
constexpr std::string_view kNoValue = "Nenhum valor informado";
constexpr std::string_view kMissingElement = "Elemento não encontrado";

// True when the text at `at` (an "&") begins a reference that XML reads without a document type:
// one of the five named ones, or a decimal or hexadecimal one naming a character XML can hold.
// Anything else ("&#xG;", "&nbsp;", a reference past the last code point) would leave the
// document not well-formed; `length` gets the reference's size, ";" included.
bool IsWellFormedReference(std::string_view text, std::size_t at, std::size_t& length) {
  const std::size_t end = text.find(';', at);
  if (end == std::string_view::npos || end - at > 12) return false;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  length = end - at + 1;
  for (std::string_view known : {"lt", "gt", "amp", "quot", "apos"})
    if (name == known) return true;
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  const unsigned base = hex ? 16 : 10;
  std::uint32_t code = 0;
  for (char c : digits) {
    const char lower = static_cast<char>(c | 0x20);
    const unsigned value = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
                           : lower >= 'a' && lower <= 'f' ? static_cast<unsigned>(lower - 'a' + 10)
                                                          : base;
    if (value >= base) return false;
    code = code * base + value;
    if (code > 0x10FFFF) return false;
  }
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// Text copied out of a saved reply is already XML text: its character references stay as they
// are, while any markup, quote or "&" that begins no well-formed reference is escaped, so that
// what lands in the protocol is text and nothing else.
std::string EscapedCopy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': {
        std::size_t length = 0;
        if (IsWellFormedReference(text, i, length)) {
          out.append(text, i, length);
          i += length - 1;
        } else {
          out += "&amp;";
        }
        break;
      }
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The record's own fields are plain text, escaped with kivAuxiliar::EscapeXmlText.

// " Id="..." >" with an Id, ">" alone without one; the Id is already escaped.
std::string IdPart(const std::string& escapedId) {
  return escapedId.empty() ? std::string(">") : " Id=\"" + escapedId + "\">";
}

std::string ProtocolOpening() {
  return "<protCTe versao=\"" + std::string(morvCTeW::CTeLayoutVersion) + "\"><infProt";
}

constexpr std::string_view kProtocolClosing = "</infProt></protCTe>";

}  // namespace

std::string ExtractTagElement(std::string_view tag, std::string_view text) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  return open + EscapedCopy(ZemoUtil::SubstringBetween(text, open, close)) + close;
}

bool TProcCTe::GenerateXml() {
  // The saved texts are read as lines and joined again with CR LF, as the reply readers do.
  TStringList cteLines;
  TStringList replyLines;
  TStringList protocolLines;
  std::string protocol;
  bool own = false;

  const bool withReply = !PathRetConsReciCTe.empty() || !PathRetConsSitCTe.empty();
  if (withReply) nProt.clear();

  if (rtl::FileExists(PathCTe)) {
    cteLines.LoadFromFile(PathCTe);
  } else {
    Gerador.AddAlert("XR04", "CTe", "CTe", kMissingFile);
  }
  const std::string cte = cteLines.Text();

  chCTe = ZemoUtil::SubstringBetween(cte, "Id=\"CTe", "\"");
  if (rtl::Trim(chCTe).empty()) Gerador.AddAlert("XR01", "ID/CTe", "Numero da chave do CTe", kNoValue);

  if (!withReply) {
    if (chCTe.empty() && nProt.empty())
      Gerador.AddAlert("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kMissingFile);
    else
      own = true;
  }

  if (!PathRetConsReciCTe.empty() && PathRetConsSitCTe.empty()) {
    if (!rtl::FileExists(PathRetConsReciCTe)) {
      Gerador.AddAlert("XR06", "PROTOCOLO", "PROTOCOLO", kMissingFile);
    } else {
      // A reply to a batch carries one protCTe per document; the one of this key is taken.
      kivLeitor::TLeitor leitor;
      leitor.LoadFromFile(PathRetConsReciCTe);
      for (int n = 1;; ++n) {
        const std::string element = leitor.ExtractGroup(1, "protCTe", "protCTe", n);
        if (element.empty()) break;
        if (leitor.ReadField(kivGerador::fkString, "chCTe").ToText() == chCTe)
          nProt = leitor.ReadField(kivGerador::fkString, "nProt").ToText();
        if (!rtl::Trim(nProt).empty()) {
          protocol = element;
          Gerador.ListaDeAlertas.Clear();
          break;
        }
        Gerador.AddAlert("XR01", "PROTOCOLO/CTe", "Numero do protocolo", kNoValue);
      }
    }
  }

  if (PathRetConsReciCTe.empty() && !PathRetConsSitCTe.empty()) {
    if (!rtl::FileExists(PathRetConsSitCTe)) {
      Gerador.AddAlert("XR06", "SITUAÇÃO", "SITUAÇÃO", kMissingFile);
    } else {
      replyLines.LoadFromFile(PathRetConsSitCTe);
      const std::string reply = replyLines.Text();
      // The reply's own status comes first; 101 means the document was cancelled, and then the
      // cancellation stands in for the authorisation when the reply holds one.
      const std::string status = rtl::Trim(ZemoUtil::SubstringBetween(reply, "<cStat>", "</cStat>"));
      std::string part;
      if (status == "101") part = ZemoUtil::SubstringBetween(reply, "<infCanc", "</infCanc>");
      if (part.empty()) part = ZemoUtil::SubstringBetween(reply, "<infProt", "</infProt>");
      if (part.empty()) {
        Gerador.AddAlert("XR06", "SITUAÇÃO", "SITUAÇÃO", kMissingElement);
      } else {
        protocolLines.SetText(part);
        part = protocolLines.Text();
        const std::string id = ZemoUtil::SubstringBetween(part, "Id=\"", "\">");
        protocol = ProtocolOpening() + IdPart(EscapedCopy(id));
        for (std::string_view tag : {"tpAmb", "verAplic", "chCTe", "dhRecbto", "nProt", "digVal", "cStat", "xMotivo"})
          protocol += ExtractTagElement(tag, part);
        protocol += kProtocolClosing;
      }
    }
  }

  if (own) {
    protocol = ProtocolOpening() + IdPart(kivAuxiliar::EscapeXmlText(Id));
    protocol += "<tpAmb>" + kivConversao::EnvironmentToCode(tpAmb) + "</tpAmb>";
    protocol += "<verAplic>" + kivAuxiliar::EscapeXmlText(verAplic) + "</verAplic>";
    protocol += "<chCTe>" + kivAuxiliar::EscapeXmlText(chCTe) + "</chCTe>";
    protocol += "<dhRecbto>" + kivAuxiliar::FormatXmlDateTime(dhRecbto) + "</dhRecbto>";
    protocol += "<nProt>" + kivAuxiliar::EscapeXmlText(nProt) + "</nProt>";
    protocol += "<digVal>" + kivAuxiliar::EscapeXmlText(digVal) + "</digVal>";
    protocol += "<cStat>" + rtl::IntToStr(cStat) + "</cStat>";
    protocol += "<xMotivo>" + kivAuxiliar::EscapeXmlText(xMotivo) + "</xMotivo>";
    protocol += kProtocolClosing;
  }

  if (Gerador.ListaDeAlertas.Count() == 0) {
    // An authorised document needs both parts: without either one nothing is built.
    const std::size_t start = cte.find("<CTe xmlns");
    const std::size_t end = start == std::string::npos ? std::string::npos : cte.find("</CTe>", start);
    if (end == std::string::npos)
      Gerador.AddAlert("XR04", "CTe", "CTe", kMissingElement);
    else if (protocol.empty())
      Gerador.AddAlert("XR01", "PROTOCOLO/CTe", "Numero do protocolo", kNoValue);

    if (Gerador.ListaDeAlertas.Count() == 0) {
      Gerador.ArquivoFormatoXML.clear();
      Gerador.WriteGroup(kDeclaration, "", false);
      Gerador.WriteGroup("cteProc versao=\"" + std::string(morvCTeW::CTeLayoutVersion) + "\" xmlns=\"" +
                         std::string(morvCTeW::CTeNamespace) + "\"");
      Gerador.AppendText(std::string_view(cte).substr(start, end + 6 - start));
      Gerador.AppendText(protocol);
      Gerador.WriteGroup("/cteProc");
    }
  }
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvProcCTe

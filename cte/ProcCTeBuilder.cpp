// The builder of the authorised CT-e ("cteProc"): the CT-e element of a saved file followed by a
// "protCTe" taken from a saved batch-result reply, from a saved situation reply, or made from the
// record's own fields. Everything is done on the saved texts by searching tags, as the replies
// are read elsewhere.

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

bool IsReferenceChar(char c) { return ZemoUtil::IsAsciiLetterOrDigit(c) || c == '#'; }

// Text copied out of a saved reply is already XML text: its character references stay as they
// are, while any markup or stray "&" or quote inside it is escaped, so that what lands in the
// protocol is text and nothing else.
std::string EscapedCopy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': {
        std::size_t j = i + 1;
        while (j < text.size() && IsReferenceChar(text[j])) ++j;
        const bool reference = j > i + 1 && j < text.size() && text[j] == ';';
        out += reference ? "&" : "&amp;";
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

// The record's own fields are plain text.
std::string Escaped(std::string_view text) { return ZemoUtil::ConvertXmlEntities(text, false, false); }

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
    protocol = ProtocolOpening() + IdPart(Escaped(Id));
    protocol += "<tpAmb>" + kivConversao::EnvironmentToCode(tpAmb) + "</tpAmb>";
    protocol += "<verAplic>" + Escaped(verAplic) + "</verAplic>";
    protocol += "<chCTe>" + Escaped(chCTe) + "</chCTe>";
    protocol += "<dhRecbto>" + kivAuxiliar::FormatXmlDateTime(dhRecbto) + "</dhRecbto>";
    protocol += "<nProt>" + Escaped(nProt) + "</nProt>";
    protocol += "<digVal>" + Escaped(digVal) + "</digVal>";
    protocol += "<cStat>" + rtl::IntToStr(cStat) + "</cStat>";
    protocol += "<xMotivo>" + Escaped(xMotivo) + "</xMotivo>";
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

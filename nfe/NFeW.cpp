// The writer's run: version family, access key and Id, the TXT layout, the document envelope
// (declaration and nfeProc when authorised, NFe, infNFe), the signature and the protocol. The
// group writers live in NFeWIde.cpp (head) and the body files.
#include "nfe/NFeW.h"

#include "foundation/AccessKey.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"
#include "nfe/LayoutTXT.h"

namespace kivNFeW {

using namespace kivConversao;

namespace {

// A key of 44 digits whose last digit is the check digit of the others. The issuer part is not
// checked: a key issued for a CPF is as much the document's own key as one issued for a CNPJ.
bool IsWellFormedKey(std::string_view digits) {
  if (digits.size() != 44 || !ZemoUtil::IsAllDigits(digits)) return false;
  int digit = 0;
  return kivAuxiliar::AccessKeyCheckDigit(digit, digits.substr(0, 43)) && digits.back() - '0' == digit;
}

// The key of the layouts before 2.00: no emission-form digit and a 9-digit numeric code, which
// is the CT-e form of the key under the NF-e prefix.
bool BuildOlderNFeAccessKey(std::string& key, const kivNFe::TNFe& nfe) {
  const bool built = kivAuxiliar::BuildCTeAccessKey(key, nfe.Ide.cUF, nfe.Ide.cNF, nfe.Ide.modelo, nfe.Ide.serie,
                                                    nfe.Ide.nNF, nfe.Ide.dEmi, nfe.Emit.CNPJCPF);
  if (built) key = "NFe" + key.substr(3);
  return built;
}

}  // namespace


TNFeW::TNFeW(kivNFe::TNFe& nfe) : NFe(nfe) {
  // forDia is opened with its day as attribute, so its plain closing could not take it off the
  // alert path again.
  Gerador.PathExcludedTags = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|forDia dia|";
}

bool TNFeW::GenerateXml() {
  const double version = NFe.infNFe.Versao();
  Versao310 = version >= 3.1;

  SettleAccessKey();

  Gerador.LayoutArquivoTXT.Clear();
  if (Opcoes.GerarTXTSimultaneamente)
    Gerador.LayoutArquivoTXT.SetText(kivLayoutTXT::BuildLayoutTXT(kivAuxiliar::SchemaVersionFor(schema, 8)));

  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();
  // Room for the whole document at once (about a kilobyte an item): grown by doubling, the text
  // would take a fresh piece of memory, and copy itself into it, a dozen times over.
  Gerador.ArquivoFormatoXML.reserve(4096 + 1280 * static_cast<std::size_t>(NFe.Det.Count()));

  const bool authorised = !NFe.procNFe.nProt.empty();
  const std::string xmlns = "xmlns=\"" + std::string(NFeNamespace) + "\"";
  if (authorised) {
    Gerador.WriteGroup("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    Gerador.WriteGroup("nfeProc " + NFe.infNFe.VersaoStr() + " " + xmlns, "", true);
  }
  Gerador.WriteGroup("NFe " + xmlns, "", true);
  Gerador.WriteGroup("infNFe " + NFe.infNFe.VersaoStr() + " Id=\"" + kivAuxiliar::EscapeXmlText(NFe.infNFe.ID) + "\"", "", true);
  WriteInfNFe();
  Gerador.WriteGroup("/infNFe", "", true);
  WriteSignature();
  Gerador.WriteGroup("/NFe", "", true);
  if (authorised) {
    WriteProtNFe();
    Gerador.WriteGroup("/nfeProc", "", true);
  }

  Gerador.FinishTxt(NFe.infNFe.ID);
  return Gerador.ListaDeAlertas.Count() == 0;
}

void TNFeW::SettleAccessKey() {
  const double version = NFe.infNFe.Versao();
  std::string key;
  bool built = false;
  if (version < 2.00) {
    schema = TsPL005c;
    built = BuildOlderNFeAccessKey(key, NFe);
  } else {
    schema = TsPL006;
    const kivNFe::TIde& ide = NFe.Ide;
    built = kivAuxiliar::BuildNFeAccessKey(key, ide.cUF, ide.cNF, ide.modelo, ide.serie, ide.nNF,
                                           rtl::StrToInt(EmissionTypeToCode(ide.tpEmis)), ide.dEmi,
                                           NFe.Emit.CNPJCPF);
  }
  if (!built) Gerador.AddAlert("A01", "infNFe", "Chave da NFe", "Erro ao gerar a chave da NFe!");

  // A given Id is kept whenever it is a well-formed key, with or without its prefix; anything
  // else non-blank is replaced, and the replacement is said, since the document then carries a
  // key other than the one it was given.
  std::string& id = NFe.infNFe.ID;
  if (rtl::Trim(id).empty()) {
    id = key;
  } else {
    const std::string digits = rtl::StringReplace(rtl::UpperCase(id), "NFE", "");
    if (IsWellFormedKey(digits)) {
      id = "NFe" + digits;
    } else {
      Gerador.AddAlert("A03", "Id", "Identificador da NF-e",
                       "Chave de acesso informada inválida (" + id + "), substituída pela chave gerada");
      id = key;
    }
  }

  // Without a key (the builder failed) the model keeps no stale digits of another one.
  const std::string idDigits = id.size() > 3 ? id.substr(3) : std::string();
  if (IsWellFormedKey(idDigits)) {
    NFe.Ide.cDV = kivAuxiliar::CheckDigitFromKey(id);
    NFe.Ide.cNF = kivAuxiliar::NumericCodeFromKey(id, version);
  } else {
    NFe.Ide.cDV = 0;
    NFe.Ide.cNF = 0;
  }
}

void TNFeW::WriteInfNFe() {
  const double version = NFe.infNFe.Versao();
  WriteIde();
  WriteEmit();
  WriteAvulsa();
  if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Ide.modelo != 65) WriteDest();
  WriteRetirada();
  WriteEntrega();
  WriteAutXML();
  WriteDet();
  WriteTotal();
  WriteTransp();
  WriteCobr();
  if (version >= 3.00 && NFe.Ide.modelo == 65) WritePag();
  WriteInfAdic();
  WriteExporta();
  WriteCompra();
  WriteCana();
}

void TNFeW::WriteSignature() {
  kivSignature::TSignature& signature = NFe.signature;
  const bool signedValues = !signature.DigestValue.empty() && !signature.SignatureValue.empty() &&
                            !signature.X509Certificate.empty();
  const bool unsignedValues = signature.DigestValue.empty() && signature.SignatureValue.empty() &&
                              signature.X509Certificate.empty();
  bool write = false;
  switch (Opcoes.GerarTagAssinatura) {
    case taNunca: write = false; break;
    case taSempre: write = true; break;
    case taSomenteSeAssinada: write = signedValues; break;
    case taSomenteParaNaoAssinada: write = unsignedValues; break;
  }
  if (!write) return;
  signature.URI = ZemoUtil::OnlyDigits(NFe.infNFe.ID);
  signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  // The element's own alerts belong to the signature, not to this document.
  signature.GenerateXmlNFe();
  Gerador.AppendText(signature.Gerador.ArquivoFormatoXML);
}

void TNFeW::WriteProtNFe() {
  const kivProcNFe::TProcNFe& prot = NFe.procNFe;
  std::string dhRecbto = kivAuxiliar::FormatXmlDateTime(prot.dhRecbto);
  if (Versao310) dhRecbto += kivAuxiliar::UTCOffsetForUF(kivAuxiliar::UFCodeToAbbreviation(NFe.Ide.cUF), prot.dhRecbto);
  // The protocol's texts come from outside (a reply or a page): they are escaped so that they
  // cannot break the document.
  const std::string text = "<protNFe " + NFe.infNFe.VersaoStr() + ">" + "<infProt>" +
                           "<tpAmb>" + EnvironmentToCode(prot.tpAmb) + "</tpAmb>" +
                           "<verAplic>" + kivAuxiliar::EscapeXmlText(prot.verAplic) + "</verAplic>" +
                           "<chNFe>" + kivAuxiliar::EscapeXmlText(prot.chNFe) + "</chNFe>" +
                           "<dhRecbto>" + dhRecbto + "</dhRecbto>" +
                           "<nProt>" + kivAuxiliar::EscapeXmlText(prot.nProt) + "</nProt>" +
                           "<digVal>" + kivAuxiliar::EscapeXmlText(prot.digVal) + "</digVal>" +
                           "<cStat>" + rtl::IntToStr(prot.cStat) + "</cStat>" +
                           "<xMotivo>" + kivAuxiliar::EscapeXmlText(prot.xMotivo) + "</xMotivo>" +
                           "</infProt>" + "</protNFe>";
  Gerador.AppendText(text);
}

}  // namespace kivNFeW

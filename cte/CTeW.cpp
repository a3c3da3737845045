#include "cte/CTeW.h"

#include "foundation/AccessKey.h"
#include "foundation/DocumentChecks.h"
#include "foundation/LargeBuffer.h"
#include "foundation/Rtl.h"
#include "foundation/StateRegistration.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace morvCTeW {

namespace {

// Openings that carry attributes cannot be taken off the tag path by their plain closing tags,
// so they never enter it; cteProc is left in on purpose, it stands first in every alert path.
constexpr std::string_view kExcludedFromPath =
    "|?xml version|CTe xmlns|infCte versao|ObsCont|ObsFisco|infModal versaoModal|";

constexpr int kBrazil = 1058;

constexpr std::string_view kHomologationName = "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

std::string Quoted(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

// A key is built only from parts it can hold; the first that it cannot is named to the caller
// in the library's language, with the tag the user knows it by.
[[noreturn]] void RaiseKeyFault(const std::string& what) {
  throw EConvertError("Não foi possível gerar a chave de acesso do CT-e: " + what + ".");
}

int KeyModel(const std::string& modelo) {
  const std::string text = rtl::Trim(modelo);
  if (text.empty()) RaiseKeyFault("o modelo (mod) não foi informado");
  if (!ZemoUtil::IsAllDigits(text) || text.size() > 9)
    RaiseKeyFault("o modelo (mod) \"" + text + "\" não é um número");
  return rtl::StrToInt(text);
}

// The part that kept the key from being built: the builder refuses negative parts only.
std::string KeyFault(const morvCTe::TCTe& cte) {
  const struct {
    const char* what;
    int value;
    const char* invalid;
  } parts[] = {
      {"o código da UF (cUF)", cte.Ide.cUF, "inválido"},
      {"o código numérico (cCT)", cte.Ide.cCT, "inválido"},
      {"a série (serie)", cte.Ide.serie, "inválida"},
      {"o número (nCT)", cte.Ide.nCT, "inválido"},
  };
  for (const auto& part : parts)
    if (part.value < 0) return std::string(part.what) + " " + rtl::IntToStr(part.value) + " é " + part.invalid;
  return "um valor da chave é inválido";
}

}  // namespace

TCTeW::TCTeW(morvCTe::TCTe& cte) : CTe(cte) { Gerador.PathExcludedTags = std::string(kExcludedFromPath); }

bool TCTeW::GenerateXml() {
  // The texts are emptied first, so that a run that raises leaves no earlier document behind
  // for a caller to take as this one. The alert list is kept: it belongs to the writer's life.
  Gerador.LayoutArquivoTXT.Clear();
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();
  // A document carrying thousands of invoice keys (about 80 bytes each in the XML) is written
  // into room made for them at once: grown by doubling, the text would be copied as it grows and
  // held twice meanwhile. Room never written costs no memory.
  rtl::ReserveLarge(Gerador.ArquivoFormatoXML, 16384 + 96 * static_cast<std::size_t>(CTe.Rem.infNFe.Count()));

  // The CT-e key has the NF-e key's shape (emission form before an 8-digit code), so it is
  // built as one and given its own prefix.
  // Nothing is stored before the key stands: a key that cannot be built raises here and the
  // model keeps the values it had, instead of a document with an empty Id being reported.
  std::string key;
  if (!kivAuxiliar::BuildNFeAccessKey(key, CTe.Ide.cUF, CTe.Ide.cCT, KeyModel(CTe.Ide.modelo), CTe.Ide.serie,
                                      CTe.Ide.nCT, rtl::StrToInt(kivConversao::EmissionTypeToCode(CTe.Ide.tpEmis)),
                                      CTe.Ide.dhEmi, CTe.Emit.CNPJ)) {
    Gerador.AddAlert("#001", "infCte", "Chave da NFe", "Erro ao gerar a chave da NFe!");
    RaiseKeyFault(KeyFault(CTe));
  }
  key = rtl::StringReplace(key, "NFe", "CTe");
  const int checkDigit = kivAuxiliar::CheckDigitFromKey(key);
  const int numericCode = kivAuxiliar::NumericCodeFromKey(key, 2.0);
  CTe.infCTe.ID = key;
  CTe.Ide.cDV = checkDigit;
  CTe.Ide.cCT = numericCode;

  const bool withProtocol = !CTe.procCTe.nProt.empty();
  const std::string ns = Quoted("xmlns", CTeNamespace);
  const std::string version = Quoted("versao", CTeLayoutVersion);
  Gerador.WriteGroup("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  if (withProtocol) Gerador.WriteGroup("cteProc " + version + " " + ns);
  Gerador.WriteGroup("CTe " + ns);
  Gerador.WriteGroup("infCte " + version + " " + Quoted("Id", CTe.infCTe.ID));
  WriteInfCTe();
  Gerador.WriteGroup("/infCte");
  WriteSignature();
  Gerador.WriteGroup("/CTe");
  if (withProtocol) {
    Gerador.AppendText(ProtocolText());
    Gerador.WriteGroup("/cteProc");
  }
  Gerador.FinishTxt(CTe.infCTe.ID);
  return Gerador.ListaDeAlertas.Count() == 0;
}

void TCTeW::WriteInfCTe() {
  WriteIde();
  WriteCompl();
  WriteEmit();
  WriteRem();
  WriteExped();
  WriteReceb();
  WriteDest();
  WriteVPrest();
  WriteImp();
  WriteInfCTeNorm();
  WriteInfCteComp();
  WriteInfCteAnu();
}

void TCTeW::WriteSignature() {
  kivSignature::TSignature& signature = CTe.signature;
  const bool digest = !signature.DigestValue.empty();
  const bool value = !signature.SignatureValue.empty();
  const bool certificate = !signature.X509Certificate.empty();
  bool write = false;
  switch (Opcoes.GerarTagAssinatura) {
    case kivConversao::taSempre: write = true; break;
    case kivConversao::taNunca: write = false; break;
    case kivConversao::taSomenteSeAssinada: write = digest && value && certificate; break;
    case kivConversao::taSomenteParaNaoAssinada: write = !digest && !value && !certificate; break;
  }
  if (!write) return;
  signature.URI = ZemoUtil::OnlyDigits(CTe.infCTe.ID);
  signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  // Its alerts stay in its own generator: a signature is checked by the signing layer, not here.
  signature.GenerateXmlCTe();
  Gerador.AppendText(signature.Gerador.ArquivoFormatoXML);
}

std::string TCTeW::ProtocolText() const {
  const morvProcCTe::TProcCTe& p = CTe.procCTe;
  std::string text = "<protCTe versao=\"" + std::string(CTeLayoutVersion) + "\"><infProt>";
  text += "<tpAmb>" + kivConversao::EnvironmentToCode(p.tpAmb) + "</tpAmb>";
  text += "<verAplic>" + kivAuxiliar::EscapeXmlText(p.verAplic) + "</verAplic>";
  text += "<chCTe>" + kivAuxiliar::EscapeXmlText(p.chCTe) + "</chCTe>";
  text += "<dhRecbto>" + kivAuxiliar::FormatXmlDateTime(p.dhRecbto) + "</dhRecbto>";
  text += "<nProt>" + kivAuxiliar::EscapeXmlText(p.nProt) + "</nProt>";
  text += "<digVal>" + kivAuxiliar::EscapeXmlText(p.digVal) + "</digVal>";
  text += "<cStat>" + rtl::IntToStr(p.cStat) + "</cStat>";
  text += "<xMotivo>" + kivAuxiliar::EscapeXmlText(p.xMotivo) + "</xMotivo>";
  text += "</infProt></protCTe>";
  return text;
}

// ---- Conventions shared by the group writers ----

bool TCTeW::IsForeignCountry(int countryCode) { return countryCode > 0 && countryCode != 1058; }

std::string TCTeW::AddressNumber(std::string_view number) const {
  return ZemoUtil::AdjustAddressNumber(Opcoes.AjustarTagNro, number);
}

void TCTeW::WritePartyCnpjCpf(std::string_view cnpjId, std::string_view cpfId, std::string_view number,
                              int countryCode) {
  if (IsForeignCountry(countryCode))
    Gerador.WriteField(kivGerador::fkString, cnpjId, "CNPJ", 0, 14, 1, "00000000000000", "erro");
  else
    Gerador.WriteCnpjCpfField(cnpjId, cpfId, number, kBrazil);
}

std::string TCTeW::StateRegistrationText(std::string_view ie) {
  if (rtl::Trim(ie) == "ISENTO") return std::string(ie);
  return ZemoUtil::OnlyDigits(ie);
}

std::string TCTeW::PartyName(std::string_view name) const {
  return std::string(CTe.Ide.tpAmb == kivConversao::taHomologacao ? kHomologationName : name);
}

void TCTeW::CheckUFCode(int code, std::string_view id, std::string_view tag, std::string_view description) {
  if (!kivAuxiliar::IsValidUFCode(code)) Gerador.AddAlert(id, tag, description, InvalidContent);
}

void TCTeW::CheckUF(std::string_view uf, std::string_view id, std::string_view tag, std::string_view description) {
  if (!kivAuxiliar::IsValidUFAbbreviation(uf)) Gerador.AddAlert(id, tag, description, InvalidContent);
}

void TCTeW::CheckMunicipality(int code, std::string_view id, std::string_view tag, std::string_view description) {
  if (!kivAuxiliar::ValidateMunicipalityCode(code)) Gerador.AddAlert(id, tag, description, InvalidContent);
}

void TCTeW::CheckAccessKey(std::string_view value, std::string_view id, std::string_view tag,
                           std::string_view description) {
  // CT-e and NF-e keys share the rule. A key is nearly always its digits alone already, and a
  // document may reference hundreds of thousands of them.
  std::string kept;
  std::string_view digits = value;
  if (!ZemoUtil::IsAllDigits(value)) digits = kept = ZemoUtil::OnlyDigits(value);
  if (!digits.empty() && !kivAuxiliar::ValidateAccessKeyDigits(digits))
    Gerador.AddAlert(id, tag, description, InvalidContent);
}

void TCTeW::CheckStateRegistration(std::string_view ie, std::string_view uf, std::string_view id) {
  if (Opcoes.ValidarInscricoes && !kivAuxiliar::ValidateStateRegistration(ie, uf, true))
    Gerador.AddAlert(id, "IE", "Inscrição Estadual", InvalidContent);
}

void TCTeW::CheckSuframa(std::string_view value, std::string_view id, std::string_view tag,
                         std::string_view description) {
  if (Opcoes.ValidarInscricoes && !value.empty() && !kivAuxiliar::ValidateSuframaCode(value))
    Gerador.AddAlert(id, tag, description, InvalidContent);
}

void TCTeW::CheckOccurrences(int count, std::string_view limit, std::string_view id, std::string_view tag,
                             std::string_view description) {
  if (count > rtl::StrToInt(limit))
    Gerador.AddAlert(id, tag, description,
                     "Número de ocorrências maior que o máximo permitido - Máximo " + std::string(limit));
}

}  // namespace morvCTeW

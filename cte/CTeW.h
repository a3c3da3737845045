// TCTeW: writes one CT-e model as the XML text of layout "1.04" through its own generator. It
// computes the access key and stores it (with the check digit and numeric code) back into the
// model; bad data never stops it, it becomes alerts in Gerador.ListaDeAlertas (namespace morvCTeW).
#pragma once

#include <string>
#include <string_view>

#include "cte/CTe.h"
#include "foundation/Conversao.h"
#include "foundation/Gerador.h"

namespace morvCTeW {

// The namespace of the CT-e layouts.
inline constexpr std::string_view CTeNamespace = "http://www.portalfiscal.inf.br/cte";
// Version written in the infCte, cteProc and protCTe openings.
inline constexpr std::string_view CTeLayoutVersion = "1.04";
// Message of every failed value check.
inline constexpr std::string_view InvalidContent = "Conteúdo inválido";

// The writer's own options (distinct from the generator's kivGerador::TGeradorOpcoes).
class TGeradorOpcoes {
 public:
  bool AjustarTagNro = true;            // address numbers of one or two digits zero-filled to three
  bool NormatizarMunicipios = false;    // municipality names taken from the municipality list files
  kivConversao::TkivTagAssinatura GerarTagAssinatura = kivConversao::taSomenteSeAssinada;  // when Signature is written
  std::string PathArquivoMunicipios;    // prefix (normally a folder ending in "/") of the list files
  bool ValidarInscricoes = false;       // state and SUFRAMA registrations are checked
  bool ValidarListaServicos = false;    // not read by the CT-e writer
};

class TCTeW {
 public:
  // Keeps the model (not owned); the generator keeps the attribute-carrying openings out of its path.
  explicit TCTeW(morvCTe::TCTe& cte);
  TCTeW(const TCTeW&) = delete;
  TCTeW& operator=(const TCTeW&) = delete;

  kivGerador::TGerador Gerador;  // receives the whole document and the alerts
  morvCTe::TCTe& CTe;            // the document written
  TGeradorOpcoes Opcoes;         // the writer's options

  // Writes the whole document into Gerador.ArquivoFormatoXML; true when no alert is listed
  // (alerts of earlier runs stay and count). Raises EConvertError when the key cannot be built,
  // its message naming in Portuguese the part of the key that is missing or wrong.
  bool GenerateXml();
  // The body of infCte: every group writer in layout order; each decides whether it writes.
  void WriteInfCTe();

  // ---- Identification, service taker and complement ----
  void WriteIde();
  void WriteToma03();
  void WriteToma4();
  void WriteCompl();
  void WriteFluxo();
  void WriteEntrega();
  void WriteObsCont();
  void WriteObsFisco();

  // ---- Issuer, other parties, cargo documents, service values and ICMS ----
  void WriteEmit();
  void WriteRem();
  void WriteInfNF();
  void WriteInfNFe();
  void WriteInfOutros();
  void WriteExped();
  void WriteReceb();
  void WriteDest();
  void WriteLocEnt();
  void WriteVPrest();
  void WriteComp();
  void WriteImp();
  void WriteICMS();
  void WriteICMS00();
  void WriteICMS20();
  void WriteICMS45();
  void WriteICMS60();
  void WriteICMS90();
  void WriteICMSOutraUF();
  void WriteICMSSN();

  // ---- Normal CT-e: cargo, containers, prior documents, insurance, modals, billing ----
  void WriteInfCTeNorm();
  void WriteInfCarga();
  void WriteInfQ();
  void WriteContQt();
  void WriteDocAnt();
  void WriteSeg();
  void WriteRodo();
  void WriteCIOT();
  void WriteOcc();
  void WriteValePed();
  void WriteVeic();
  void WriteLacRodo();
  void WriteMoto();
  void WriteAereo();
  void WriteAquav();
  void WriteFerrov();
  void WriteFerroEnv();
  void WriteDetVag();
  void WriteDuto();
  void WritePeri();
  void WriteVeicNovos();
  void WriteCobr();
  void WriteFat();
  void WriteDup();

  // ---- Substitute, complementary and annulment CT-e ----
  void WriteInfCteSub();
  void WriteInfCteComp();
  void WriteImpComp(int item);
  void WriteICMSComp(int item);
  void WriteICMSComp00(int item);
  void WriteICMSComp20(int item);
  void WriteICMSComp45(int item);
  void WriteICMSComp60(int item);
  void WriteICMSComp90(int item);
  void WriteICMSCompOutraUF(int item);
  void WriteICMSCompSN(int item);
  void WriteInfCteAnu();

  // ---- Address groups ----
  void WriteEnderToma();
  void WriteEnderEmit();
  void WriteEnderReme();
  void WriteEnderExped();
  void WriteEnderReceb();
  void WriteEnderDest();
  void WriteEnderFerro();
  // The address as written: outside the country the placeholders of morvCTe, then the
  // municipality name of the list file when the option asks for it.
  void AdjustAddressForCountry(std::string& outState, std::string& outMunicipalityName,
                               int& outMunicipalityCode, int countryCode, std::string_view state,
                               std::string_view municipalityName, int municipalityCode);
  // The name of the code in the state's list file with NormatizarMunicipios; else `municipalityName`.
  // Raises EFOpenError when the file exists but cannot be read.
  std::string LookupMunicipalityName(std::string_view municipalityName, std::string_view state,
                                     int municipalityCode);

  // ---- Conventions shared by the group writers ----
  // True for a positive country code other than 1058; 0 (unset) and negative codes are Brazil.
  static bool IsForeignCountry(int countryCode);
  // The address number trimmed, zero-filled to three digits by AjustarTagNro.
  std::string AddressNumber(std::string_view number) const;
  // The CNPJ or CPF of a party other than the issuer; a foreign party gets the fixed fourteen
  // zeros in its CNPJ element.
  void WritePartyCnpjCpf(std::string_view cnpjId, std::string_view cpfId, std::string_view number,
                         int countryCode);
  // The IE written: "ISENTO" as given when it is that once trimmed, else its digits.
  static std::string StateRegistrationText(std::string_view ie);
  // The name of a sender, shipper, receiver or recipient: the fixed homologation text in the
  // homologation environment, else `name`.
  std::string PartyName(std::string_view name) const;
  // Alert "Conteúdo inválido" with the field's id, tag and description when the check fails.
  void CheckUFCode(int code, std::string_view id, std::string_view tag, std::string_view description);
  void CheckUF(std::string_view uf, std::string_view id, std::string_view tag, std::string_view description);
  void CheckMunicipality(int code, std::string_view id, std::string_view tag, std::string_view description);
  // Checks the digits of the value as a key; an empty value passes.
  void CheckAccessKey(std::string_view value, std::string_view id, std::string_view tag,
                      std::string_view description);
  // With ValidarInscricoes only: the IE against the party's state (check digits only), alert on
  // the tag "IE". For "AP" an IE that is not a number raises EConvertError.
  void CheckStateRegistration(std::string_view ie, std::string_view uf, std::string_view id);
  // With ValidarInscricoes and a non-empty value only.
  void CheckSuframa(std::string_view value, std::string_view id, std::string_view tag,
                    std::string_view description);
  // One alert "Número de ocorrências maior que o máximo permitido - Máximo <limit>" when `count`
  // exceeds the limit, given as the layout writes it ("990", "02").
  void CheckOccurrences(int count, std::string_view limit, std::string_view id, std::string_view tag,
                        std::string_view description);

 private:
  struct TAddressLayout;
  struct TAddressValues;
  template <class Address>
  static TAddressValues FullAddress(const Address& address);
  void WriteAddress(const TAddressLayout& layout, const TAddressValues& values);
  void WriteSignature();
  std::string ProtocolText() const;
};

}  // namespace morvCTeW

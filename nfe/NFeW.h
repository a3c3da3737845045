// TNFeW: writes one TNFe as the XML of the NF-e layouts 1.10 to 3.10 through its own TGerador,
// optionally with the TXT form beside it, and wraps it in nfeProc when the document carries a
// protocol number (namespace kivNFeW).
//
// The writer settles the document's access key before writing and leaves it in the model
// (infNFe.ID, Ide.cDV, Ide.cNF); the tax writers may normalise a few tax codes of the items.
// Problems are alerts in Gerador.ListaDeAlertas, never exceptions of the writer's own.
#pragma once

#include <string>
#include <string_view>

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"
#include "nfe/NFe.h"

namespace kivNFeW {

// The NF-e layout namespace, the same on NFe and nfeProc.
inline constexpr std::string_view NFeNamespace = "http://www.portalfiscal.inf.br/nfe";

// The writer's own options (distinct from the generator's kivGerador::TGeradorOpcoes).
class TGeradorOpcoes {
 public:
  bool AjustarTagNro = true;                 // address numbers of one or two digits get leading zeros
  bool GerarTagIPIparaNaoTributado = true;   // the IPI group is written for IPI-exempt items too
  bool GerarTXTSimultaneamente = false;      // produce Gerador.ArquivoFormatoTXT beside the XML
  bool NormatizarMunicipios = false;         // municipality names come from the municipality list files
  kivConversao::TkivTagAssinatura GerarTagAssinatura = kivConversao::taSomenteSeAssinada;  // when Signature is written
  std::string PathArquivoMunicipios;         // put unchanged in front of the list file names
  bool ValidarInscricoes = false;            // check issuer/recipient state registrations and SUFRAMA
  bool ValidarListaServicos = false;         // check the service-list item of ISSQN
};

// The municipality code, name and state an address is written with.
struct TEnderecoAjustado {
  int cMun = 0;
  std::string xMun;
  std::string UF;
};

// Escapes the five XML special characters and changes nothing else; for values that do not go
// through TGerador.WriteField: attribute values written into a group text (Id, the xCampo of
// obsCont and obsFisco) and the protocol texts.
std::string EscapeXmlText(std::string_view text);

class TNFeW {
 public:
  // Keeps `nfe` (not owned: it must outlive the writer); sets the generator's path exclusions.
  explicit TNFeW(kivNFe::TNFe& nfe);
  TNFeW(const TNFeW&) = delete;
  TNFeW& operator=(const TNFeW&) = delete;

  kivGerador::TGerador Gerador;                        // every group writer writes through it
  kivNFe::TNFe& NFe;                                   // the document being written
  kivConversao::TkivSchema schema = kivConversao::TsPL006;  // layout family, set by GenerateXml
  TGeradorOpcoes Opcoes;                               // the writer's options
  bool Versao310 = false;                              // version 3.10 or later; set by GenerateXml

  // Writes the document into Gerador.ArquivoFormatoXML (and ArquivoFormatoTXT with TXT output);
  // true when Gerador.ListaDeAlertas is empty afterwards (alerts of earlier runs count).
  bool GenerateXml();
  // The children of infNFe, in layout order.
  void WriteInfNFe();

  // Head of the document.
  void WriteIde();                     // ide, with the referenced documents at their version's place
  void WriteNFref();                   // every NFref item
  void WriteRefNFe(int i);             // refNFe of NFref item i
  void WriteRefNF(int i);              // refNF of NFref item i
  void WriteRefNFP(int i);             // refNFP of NFref item i
  void WriteRefCTe(int i);             // refCTe of NFref item i
  void WriteRefECF(int i);             // refECF of NFref item i
  void WriteEmit();                    // emit with enderEmit
  void WriteEnderEmit();               // enderEmit
  void WriteAvulsa();                  // avulsa, when its CNPJ is filled
  void WriteDest();                    // dest with enderDest
  void WriteEnderDest(std::string& uf);  // enderDest; `uf` receives the state written
  void WriteRetirada();                // retirada, when its street is filled
  void WriteEntrega();                 // entrega, when its street is filled
  void WriteAutXML();                  // every autXML item

  // Items (det, prod and their detail groups; i is the item index, j the DI index).
  void WriteDet();
  void WriteProd(int i);
  void WriteNVE(int i);
  void WriteDetExport(int i);
  void WriteVeicProd(int i);
  void WriteMed(int i);
  void WriteArma(int i);
  void WriteComb(int i);
  void WriteCIDE(int i);
  void WriteICMSComb(int i);
  void WriteICMSInter(int i);
  void WriteICMSCons(int i);
  void WriteDI(int i);
  void WriteAdi(int i, int j);
  void WriteImposto(int i);

  // Item taxes.
  void WriteICMS(int i);
  void WriteIPI(int i);
  void WriteII(int i);
  void WritePIS(int i);
  void WritePISST(int i);
  void WriteCOFINS(int i);
  void WriteCOFINSST(int i);
  void WriteISSQN(int i);
  void WriteImpostoDevol(int i);

  // Closing groups.
  void WriteTotal();
  void WriteICMSTot();
  void WriteISSQNtot();
  void WriteRetTrib();
  void WriteTransp();
  void WriteTransporta();
  void WriteRetTransp();
  void WriteVeicTransp();
  void WriteReboque();
  void WriteVol();
  void WriteLacres(int i);
  void WriteCobr();
  void WriteFat();
  void WriteDup();
  void WritePag();
  void WriteInfAdic();
  void WriteObsCont();
  void WriteObsFisco();
  void WriteProcRef();
  void WriteExporta();
  void WriteCompra();
  void WriteCana();
  void WriteForDia();
  void WriteDeduc();

  // The values an address is written with: unchanged for country 1058, else the foreign
  // municipality code, name and state; the name then passes LookupMunicipalityName.
  TEnderecoAjustado AdjustAddressForCountry(int cMun, std::string_view xMun, std::string_view uf, int cPais) const;
  // The name from the state's municipality list file when NormatizarMunicipios is set and the
  // code is Brazilian and listed there; else `xMun`. An unreadable file raises EFOpenError.
  std::string LookupMunicipalityName(std::string_view xMun, std::string_view uf, int cMun) const;

 private:
  void SettleAccessKey();
  void WriteSignature();
  void WriteProtNFe();
};

// Suffix of the ICMS tax-situation group after "ICMS" ("00", "40", "Part", "ST" ...); `suffix`
// is left unchanged for the situations written as a bare nested ICMS group.
void CSTICMSGroupSuffix(kivConversao::TkivCSTIcms cst, std::string& suffix);

}  // namespace kivNFeW

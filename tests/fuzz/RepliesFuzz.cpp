// Every reader of the authorities' replies on a hostile reply. The exchange's checks of a whole
// reply (a SOAP envelope, a fault) parse it first. Each response class reads the input
// as a service client hands it over; the authorised-document builder reads it from a saved file,
// as a batch-result reply, as a situation reply and as the CT-e itself. The readers answer false
// for what they cannot read and raise nothing; the builder reads files that exist and can be
// read, so it raises nothing either. Anything that escapes ends the run as a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cte/ProcCTe.h"
#include "services/HttpTransport.h"
#include "services/RetCancCTe.h"
#include "services/RetConsCad.h"
#include "services/RetConsReciCTe.h"
#include "services/RetConsSitCTe.h"
#include "services/RetConsStatServ.h"
#include "services/RetEnvCTe.h"
#include "services/RetEventoCTe.h"
#include "services/RetInutCTe.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A folder of this process for the saved files, removed when the process ends.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("zemo-fuzz-replies-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
    // The CT-e whose key the seeds' protocols carry, so that the builder meets its own protocol.
    Write("cte.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte "
          "versao=\"1.04\" Id=\"CTe35140212345678000195570010000001231000001231\"><ide><cUF>35</cUF></ide></infCte>"
          "</CTe>\r\n");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Check(static_cast<bool>(out));
    return file.string();
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

template <class Reply>
void Read(const std::string& text) {
  Reply reply;
  reply.Leitor.Arquivo = text;
  (void)reply.ReadXml();
}

void Build(const std::string& cte, const std::string& batchResult, const std::string& situation) {
  morvProcCTe::TProcCTe builder;
  builder.PathCTe = cte;
  builder.PathRetConsReciCTe = batchResult;
  builder.PathRetConsSitCTe = situation;
  if (builder.GenerateXml()) {
    const std::string& document = builder.Gerador.ArquivoFormatoXML;
    Check(document.find("<cteProc") != std::string::npos && document.find("</cteProc>") != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const std::string reply(reinterpret_cast<const char*>(data), size);

  (void)ZemoHttpTransport::IsSoapEnvelope(reply);
  (void)ZemoHttpTransport::SoapFault(reply);
  Read<morvRetInutCTe::TRetInutCTe>(reply);
  Read<morvRetEnvCTe::TretEnvCTe>(reply);
  Read<morvRetCancCTe::TRetCancCTe>(reply);
  Read<morvRetConsSitCTe::TRetConsSitCTe>(reply);
  Read<morvRetConsReciCTe::TRetConsReciCTe>(reply);
  Read<morvRetConsCad::TRetConsCad>(reply);
  Read<morvRetConsStatServ::TRetConsStatServ>(reply);
  Read<morvRetEventoCTe::TRetEventoCTe>(reply);

  const std::string saved = folder.Write("reply.xml", reply);
  const std::string cte = folder.File("cte.xml");
  Build(cte, saved, "");
  Build(cte, "", saved);
  Build(saved, saved, "");
  return 0;
}

// The XMP packet that identifies a PDF/A file.
#include "pdfa_metadata.h"

namespace til {

// Assembles the XMP packet as one string around two variable values: part 2 with B puts 2 in
// pdfaid:part and B in pdfaid:conformance. Nothing is escaped, so the letter must be plain text in
// XML.
std::string pdfa_metadata_packet(int part, char conformance) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\"  xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
         "<pdfaid:part>" +
         std::to_string(part) + "</pdfaid:part><pdfaid:conformance>" + std::string(1, conformance) +
         "</pdfaid:conformance>\n"
         "</rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

}  // namespace til

// Answers of the portal web service as the recipients dialog reads them: FixXmlHeader makes the
// text parseable (a declaration and the document type it may lack), LoadServiceXml parses it.
// Fixing only ever inserts: the answer's own text is kept whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "automation/Variant.h"
#include "notify/ServiceBridge.h"
#include "xml/XmlUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const std::string fixed = FixXmlHeader(text);
  size_t kept = 0;
  for (size_t i = 0; i < fixed.size() && kept < text.size(); ++i)
    if (fixed[i] == text[kept]) ++kept;
  fuzz::Expect(kept == text.size(), "fixing only inserts");
  const xml::Document document = LoadServiceXml(text);
  if (const xml::Element root = document.DocumentElement(); !root.IsNull()) {
    for (const xml::Node& user : document.SelectNodes("//*[@*]")) {
      (void)xml::GetAttrText(user, "UserID");
      (void)xml::GetAttrText(user, "UserName");
    }
    try {
      (void)document.Xml();
    } catch (const automation::Error&) {
      // A name the answer's code page cannot hold is refused when written.
    }
  }
  return 0;
}

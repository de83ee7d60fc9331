// XML documents as the module reads them from outside: the portal's answers, receiver documents,
// language packs. The text is parsed in each text code page, walked node by node, searched with
// the XPath expressions the module uses, and serialised; a serialised document parses again (or,
// when a name holds a character the code page lacks, is refused). With a NUL byte in the input, the
// part before it is an XPath expression evaluated on the rest.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "xml/Document.h"
#include "xml/XmlUtils.h"

namespace {

// Reads a node and what lies below it, at most `budget` nodes in all.
void Walk(const xml::Node& node, int& budget) {
  if (node.IsNull() || --budget < 0) return;
  (void)node.Type();
  (void)node.Name();
  (void)node.Text();
  (void)xml::AttributeNodeText(node);
  if (xml::Element element = node.AsElement(); !element.IsNull()) {
    for (const xml::Node& attribute : element.Attributes()) {
      (void)element.GetAttribute(attribute.Name());
      (void)attribute.Parent();
    }
  }
  for (xml::Node child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    Walk(child, budget);
}

void Select(const xml::Document& document, std::string_view xpath) {
  try {
    int budget = 200;
    for (const xml::Node& node : document.SelectNodes(xpath)) Walk(node, budget);
    (void)document.SelectSingleNode(xpath);
  } catch (const automation::Error&) {
    // An expression that does not parse or yields no node-set.
  }
}

void CheckDocument(std::string_view text, std::string_view xpath, int codePage, bool blanks) {
  xml::ParseOptions options;
  options.textCodePage = codePage;
  options.preserveWhiteSpace = blanks;
  const xml::Document document = xml::Document::TryParse(text, options);
  (void)document.LastParseError().Text();
  if (document.DocumentElement().IsNull()) return;
  int budget = 500;
  Walk(document.AsNode(), budget);
  for (std::string_view path : {"//*", "//@*", "/*/*[1]", "//text()", "//Authentication/@User"})
    Select(document, path);
  if (!xpath.empty()) Select(document, xpath);
  for (int target : {os::CP_GBK, os::CP_BIG5, os::CP_US, os::CP_UTF8}) {
    std::string written;
    try {
      written = document.Xml(target);
    } catch (const automation::Error&) {
      // A name the code page cannot hold; UTF-8 holds every name.
      fuzz::Expect(target != os::CP_UTF8, "every document is written in UTF-8");
      continue;
    }
    xml::ParseOptions again;
    again.textCodePage = target;
    const xml::Document reread = xml::Document::TryParse(written, again);
    fuzz::Expect(!reread.DocumentElement().IsNull(), "a serialised document parses again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::Text(data, size);
  std::string_view xpath;
  std::string_view text = input;
  if (const size_t cut = input.find('\0'); cut != std::string_view::npos && cut < 200) {
    xpath = input.substr(0, cut);
    text = input.substr(cut + 1);
  }
  CheckDocument(text, xpath, os::CP_GBK, false);
  CheckDocument(text, {}, os::CP_BIG5, true);
  CheckDocument(text, {}, os::CP_UTF8, false);
  (void)xml::LoadXmlText(text).LastParseError();
  return 0;
}

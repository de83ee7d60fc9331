/*
 * Thin helpers over the document layer: they make documents whose texts use code page os::CP_GBK,
 * find or add a child by XPath, and read or write one attribute of an element.
 */
#include "xml/XmlUtils.h"

namespace xml {

Document CreateXmlDocument() {
  return Document(os::CP_GBK);
}

Document LoadXmlText(std::string_view text) {
  ParseOptions options;
  options.textCodePage = os::CP_GBK;
  // The parse outcome is returned unchecked; callers look at the document themselves.
  return Document::TryParse(text, options);
}

Node SelectChild(const Node& node, std::string_view path, bool create) {
  if (node.IsNull()) return {};
  if (Node found = node.SelectSingleNode(path)) return found;
  if (!create) return {};
  // Reached only when nothing matched and create is set; the whole path text becomes the new
  // element's name.
  return node.AppendElement(path);
}

std::string GetAttrText(const Node& element, std::string_view name) {
  return element.AsElement().GetAttribute(name);
}

void SetAttrText(const Node& element, std::string_view name, std::string_view value) {
  Element target = element.AsElement();
  // A node that is not an element gives a null Element here too, so both cases throw, each with
  // its own message.
  if (target.IsNull())
    throw automation::Error("SetAttrText: " + (element.IsNull()
                                                   ? std::string("no element")
                                                   : element.Name() + " is not an element"));
  target.SetAttribute(name, value);
}

std::string AttributeNodeText(const Node& node) {
  return node.IsAttribute() ? node.Text() : std::string();
}

}  // namespace xml

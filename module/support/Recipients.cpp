#include "support/Recipients.h"

#include "xml/XmlUtils.h"

std::string SingleReceiverDocument(const std::string& UserCode) {
  // The recipient element comes from the XML layer, so that the code is escaped as an attribute
  // value whatever it holds; the declaration and the root stay as the recipients dialog reads
  // them, on one line.
  xml::Document document = xml::CreateXmlDocument();
  xml::Element receiver = document.CreateElement("R1");
  xml::SetAttrText(receiver, "ID", UserCode);
  xml::SetAttrText(receiver, "Name", "");
  xml::SetAttrText(receiver, "Type", "5");
  xml::SetAttrText(receiver, "Msg", "YNN");
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>" + receiver.Xml(936) + "</Root>";
}

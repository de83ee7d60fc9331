// The recipients document that names one user: as the recipients dialog reads it, and safe for
// any user code.
#include "support/Recipients.h"

#include <gtest/gtest.h>

#include "support/GbkText.h"
#include "xml/XmlUtils.h"

namespace {

// Pins the exact text, declaration and root included, that a plain code must produce.
TEST(SingleReceiverDocument, OrdinaryCodesGiveTheDocumentAsItStands) {
  EXPECT_EQ(SingleReceiverDocument("796"),
            "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\" Name=\"\" "
            "Type=\"5\" Msg=\"YNN\"/></Root>");
}

TEST(SingleReceiverDocument, AnyCodeIsEscapedAsAnAttributeValue) {
  // Quotes, an ampersand, angle brackets, an apostrophe, GBK text and a tab must all parse back as
  // the same ID.
  for (const std::string& code : {std::string("a\"b"), std::string("R&D"), std::string("<x>"),
                                  std::string("it's"), Gbk("张三"), std::string("A\tB")}) {
    const std::string text = SingleReceiverDocument(code);
    const xml::Document document = xml::LoadXmlText(text);
    const xml::Node receiver = document.SelectSingleNode("/Root/R1");
    ASSERT_FALSE(receiver.IsNull()) << text;
    EXPECT_EQ(xml::GetAttrText(receiver, "ID"), code) << text;
    EXPECT_EQ(xml::GetAttrText(receiver, "Msg"), "YNN") << text;
    // Exactly one child under Root, so no code can open a second element.
    EXPECT_EQ(document.SelectNodes("/Root/*").Length(), 1u) << text;
  }
}

}  // namespace

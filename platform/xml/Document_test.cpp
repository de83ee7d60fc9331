/*
 * Exercises xml::Document through its public interface with gtest: parsing strings and files in
 * several declared encodings and text code pages, writing whole documents and single nodes in each
 * supported code page, XPath selection, attribute order, element creation and moves, handle
 * lifetimes, whitespace handling and parse errors. Chinese literals are written in UTF-8 and
 * turned into the module's 8-bit form by Gbk and Big5, so each expectation compares bytes in the
 * text code page the document was read with.
 */
#include "xml/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xml::Document;
using xml::Element;
using xml::Node;
using xml::NodeType;

// Directory of the sample files; paths are built by appending "/" and a file name, except in the
// backslash test.
const std::string kTestData = QZLB27_TESTDATA;

// The module's 8-bit texts, written readably here in UTF-8.
std::string Gbk(const char* utf8) {
  // Goes through wide text so each expected value is the exact byte sequence the document should
  // hand out in code page 936; Big5 does the same for code page 950.
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
}
std::string Big5(const char* utf8) {
  return os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_BIG5);
}

// Options that differ from the defaults only in the text code page; whitespace stays dropped.
xml::ParseOptions InCodePage(int codePage) {
  xml::ParseOptions options;
  options.textCodePage = codePage;
  return options;
}

struct WindowTexts {
  std::string caption, okCaption, okHint, schemeText;
};

// Reads the root's Caption, btnOk's Caption and Hint, and lblScheme's text through XPath relative
// to the root. If btnOk were missing, AsElement would give a null element whose GetAttribute
// answers "", so the mismatch shows as a failed comparison instead of a crash.
WindowTexts ReadWindow(const Document& doc) {
  Element root = doc.DocumentElement();
  Element ok = root.SelectSingleNode("btnOk").AsElement();
  return {root.GetAttribute("Caption"), ok.GetAttribute("Caption"), ok.GetAttribute("Hint"),
          root.SelectSingleNode("lblScheme").Text()};
}

TEST(Document, DocumentsInTheirDeclaredEncodingsRoundTripTheirChineseTexts) {
  // "丂" exists in GBK but not in GB2312 proper nor in BIG5: the GB2312 label must read it, and
  // writing it in code page 950 must keep it (as a character reference).
  struct {
    const char* file;
    int textCodePage;
    WindowTexts expected;
  } cases[] = {
      {"gb2312.xml", os::CP_GBK, {Gbk("采购退货单"), Gbk("确定"), Gbk("丂"), Gbk("条件方案")}},
      {"big5.xml", os::CP_GBK, {Gbk("採購退貨單"), Gbk("確定"), Gbk("週期"), Gbk("執行方式")}},
      {"big5.xml", os::CP_BIG5, {Big5("採購退貨單"), Big5("確定"), Big5("週期"), Big5("執行方式")}},
      {"utf8.xml", os::CP_GBK, {Gbk("采购退货单"), Gbk("通知"), Gbk("丂"), Gbk("执行方式")}},
      {"utf8.xml", os::CP_UTF8, {"采购退货单", "通知", "丂", "执行方式"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " read in " + std::to_string(c.textCodePage));
    const Document doc = Document::ParseFile(kTestData + "/" + c.file, InCodePage(c.textCodePage));
    const WindowTexts read = ReadWindow(doc);
    EXPECT_EQ(read.caption, c.expected.caption);
    EXPECT_EQ(read.okCaption, c.expected.okCaption);
    EXPECT_EQ(read.okHint, c.expected.okHint);
    EXPECT_EQ(read.schemeText, c.expected.schemeText);
    // Each copy is written with a declaration naming cp, so the reparse honours it; characters cp
    // lacks come back from character references, which is why even code page 437 round-trips.
    for (int cp : {os::CP_GBK, os::CP_BIG5, os::CP_US, os::CP_UTF8}) {
      SCOPED_TRACE("written in " + std::to_string(cp));
      const Document again = Document::Parse(doc.Xml(cp), InCodePage(c.textCodePage));
      const WindowTexts reread = ReadWindow(again);
      EXPECT_EQ(reread.caption, c.expected.caption);
      EXPECT_EQ(reread.okCaption, c.expected.okCaption);
      EXPECT_EQ(reread.okHint, c.expected.okHint);
      EXPECT_EQ(reread.schemeText, c.expected.schemeText);
    }
  }
}

// Default options mean code page 936, which lacks the Korean character, so it reads as "?"; the
// UTF-8 text code page keeps it.
TEST(Document, CharactersMissingInTheTextCodePageReadAsQuestionMarks) {
  const Document gbk = Document::ParseFile(kTestData + "/utf8.xml");
  EXPECT_EQ(gbk.SelectSingleNode("//btnOk/@Extra").Text(), "?");
  const Document utf8 = Document::ParseFile(kTestData + "/utf8.xml", InCodePage(os::CP_UTF8));
  EXPECT_EQ(utf8.SelectSingleNode("//btnOk/@Extra").Text(), "한");
}

TEST(Document, TextsWithoutUsableDeclarationAreReadInTheTextCodePage) {
  struct {
    std::string text;
    std::string expected;
  } cases[] = {
      // The module's own GBK text, with no declaration or one that says UTF-8.
      {"<R1 Name=\"" + Gbk("张三") + "\"/>", Gbk("张三")},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R1 Name=\"" + Gbk("张三") + "\"/>", Gbk("张三")},
      // Real UTF-8 stays UTF-8, with or without a byte-order mark.
      {"<R1 Name=\"张三\"/>", Gbk("张三")},
      {"\xEF\xBB\xBF<R1 Name=\"张三\"/>", Gbk("张三")},
      // Other labels of GBK, in any case.
      {"<?xml version='1.0' encoding='gbk'?><R1 Name=\"" + Gbk("张三") + "\"/>", Gbk("张三")},
      {"<?xml version=\"1.0\" encoding=\"cp936\"?><R1 Name=\"" + Gbk("张三") + "\"/>", Gbk("张三")},
  };
  // Parse with default options, so every case answers in GBK however its input was encoded.
  for (const auto& c : cases) {
    const Document doc = Document::Parse(c.text);
    EXPECT_EQ(doc.DocumentElement().GetAttribute("Name"), c.expected) << c.text;
  }
}

TEST(Document, NodeIsSerialisedInEachCodePage) {
  Document doc;
  Element root = doc.AsNode().AppendElement("Root");
  root.SetAttribute("Name", Gbk("确定丂"));
  root.SetText(Gbk("通知"));
  struct {
    int codePage;
    std::string expected;
  } cases[] = {
      {os::CP_GBK, "<Root Name=\"" + Gbk("确定丂") + "\">" + Gbk("通知") + "</Root>"},
      {os::CP_BIG5, "<Root Name=\"" + Big5("确定") + "&#19970;\">" + Big5("通知") + "</Root>"},
      {os::CP_US, "<Root Name=\"&#30830;&#23450;&#19970;\">&#36890;&#30693;</Root>"},
      {os::CP_UTF8, "<Root Name=\"确定丂\">通知</Root>"},
  };
  // Worked case: "丂" is U+4E02, written as &#19970; in code page 950; code page 437 holds none of
  // the Chinese characters, so "确" (U+786E) becomes &#30830; and so on.
  for (const auto& c : cases) EXPECT_EQ(root.Xml(c.codePage), c.expected) << c.codePage;
  // Document::Xml adds the declaration and ends each top-level node with a newline.
  EXPECT_EQ(doc.Xml(os::CP_GBK),
            "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + cases[0].expected + "\n");
  // 38 characters: the 37 of the declaration plus its newline.
  EXPECT_EQ(doc.Xml(os::CP_BIG5).substr(0, 38), "<?xml version=\"1.0\" encoding=\"BIG5\"?>\n");
  // 1252 is not among the four code pages the serialiser accepts.
  EXPECT_THROW(root.Xml(1252), automation::Error);
  // An empty document writes nothing, not even a declaration.
  EXPECT_EQ(Document().Xml(), "");
}

TEST(Document, LongNamesOfCharactersThatGrowInUtf8AreRead) {
  // A hundred and one "€" (one byte in code page 936, three in UTF-8) in a name: the parser used
  // to lose its place while it decoded the text piece by piece.
  const std::string name = "b" + std::string(101, '\x80');
  // The root's name is filler; the child's name is one "b" followed by 101 bytes, each a
  // single-byte character in code page 936.
  const std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<raaaaaaaaaaaaa><" + name +
                           " x=\"" + Gbk("确定") + "\"/></raaaaaaaaaaaaa>";
  const Document doc = Document::Parse(text);
  const Node child = doc.DocumentElement().FirstChild();
  EXPECT_EQ(child.Name(), name);
  EXPECT_EQ(child.AsElement().GetAttribute("x"), Gbk("确定"));
  // Bytes GBK does not decode are still refused with the parser's reason.
  EXPECT_TRUE(Document::TryParse("<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xFF</r>")
                  .LastParseError()
                  .Failed());
}

TEST(Document, ANameTheCodePageLacksIsNotWrittenAsABrokenDocument) {
  // A character reference cannot stand in a name: the document is refused instead of written
  // as a text that does not parse. The text code page's own names are always written.
  const Document doc = Document::Parse(Gbk("<窗口 名字=\"甲\"><x:丂 xmlns:x=\"u\"/></窗口>"));
  const Element root = doc.DocumentElement();
  struct {
    int codePage;
    bool written;
  } cases[] = {{os::CP_GBK, true}, {os::CP_UTF8, true}, {os::CP_US, false}, {os::CP_BIG5, false}};
  for (const auto& c : cases) {
    if (!c.written) {
      EXPECT_THROW(doc.Xml(c.codePage), automation::Error) << c.codePage;
      EXPECT_THROW(root.Xml(c.codePage), automation::Error) << c.codePage;
      continue;
    }
    // Where writing succeeds, the text must parse again in the code page it was written in.
    const Document again = Document::Parse(doc.Xml(c.codePage), InCodePage(c.codePage));
    EXPECT_FALSE(again.DocumentElement().IsNull()) << c.codePage;
  }
  // A reference inside an entity's value is a name as well.
  const Document entity = Document::Parse(Gbk("<!DOCTYPE r [<!ENTITY e \"&甲乙;\">]><r/>"));
  EXPECT_THROW(entity.Xml(os::CP_US), automation::Error);
  EXPECT_FALSE(
      Document::Parse(entity.Xml(os::CP_GBK), InCodePage(os::CP_GBK)).DocumentElement().IsNull());
  // BIG5 holds the element's names but not the child's: the element alone is written.
  const Element child = root.SelectSingleNode("*").AsElement();
  EXPECT_THROW(child.Xml(os::CP_BIG5), automation::Error);
  // An attribute node alone is written as name="value"; its name and value both fit code page 950.
  EXPECT_EQ(root.AttributeNode(Gbk("名字")).Xml(os::CP_BIG5),
            Big5("名字") + "=\"" + Big5("甲") + "\"");
  // Only the message is checked here; the throw itself is asserted above. The expected message
  // quotes the root element's name, in the text code page.
  try {
    (void)doc.Xml(os::CP_US);
  } catch (const automation::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The name '" + Gbk("窗口") + "' cannot be written in code page 437");
  }
}

TEST(Document, SerialisationOfOtherNodeKinds) {
  // The parser decodes &amp; and &lt;; Xml escapes them again, so each node's output matches its
  // source form.
  const Document doc = Document::Parse("<a x=\"1 &amp; 2\">t&lt;u<!--c--></a>");
  EXPECT_EQ(doc.SelectSingleNode("/a/@x").Xml(), "x=\"1 &amp; 2\"");
  EXPECT_EQ(doc.SelectSingleNode("/a/text()").Xml(), "t&lt;u");
  EXPECT_EQ(doc.SelectSingleNode("/a/comment()").Xml(), "<!--c-->");
  // Xml with no argument uses the text code page, 936 here.
  EXPECT_EQ(doc.AsNode().Xml(), doc.Xml());
}

TEST(Document, SpecialCharactersInValuesAreEscapedAndReadBack) {
  Document doc;
  Element root = doc.AsNode().AppendElement("Root");
  // Holds every character XML escapes plus an already escaped "&amp;", which must come back as
  // literal text, not decoded a second time.
  const std::string value = "a<b&\"c'd>&amp;";
  root.SetAttribute("V", value);
  root.SetText(value);
  const Document again = Document::Parse(doc.Xml());
  EXPECT_EQ(again.DocumentElement().GetAttribute("V"), value);
  EXPECT_EQ(again.DocumentElement().Text(), value);
}

TEST(Document, XPathSelectsOneNodeOrAllInDocumentOrder) {
  const Document doc = Document::ParseFile(kTestData + "/portal-answer.xml");
  // The predicate keeps only Status elements carrying code; the last step selects the attribute
  // node itself.
  EXPECT_EQ(doc.SelectSingleNode("//Status[@code]/@code").Text(), "0");

  const xml::NodeList records = doc.SelectNodes("//Record");
  // ASSERT stops the test before indexing past the list when the count is wrong.
  ASSERT_EQ(records.Length(), 2u);
  struct {
    std::string id, name;
  } expected[] = {{"U001", Gbk("张三") + "&stdd;"}, {"U002", Gbk("李四")}};
  for (size_t i = 0; i < records.Length(); ++i) {
    // Relative paths from the record; the fields of the second record come in the other order.
    EXPECT_EQ(records[i].SelectSingleNode("Field[@name='Id']").AsElement().GetAttribute("value"),
              expected[i].id);
    EXPECT_EQ(records[i].SelectSingleNode("Field[@name='Name']/@value").Text(), expected[i].name);
  }
  // The first of several matches is the first in document order.
  EXPECT_EQ(doc.SelectSingleNode("//Field/@value").Text(), "U001");
  // Two records with two fields each.
  EXPECT_EQ(doc.SelectNodes("//Field").Length(), 4u);

  EXPECT_TRUE(doc.SelectSingleNode("//Missing").IsNull());
  // Record[9] is a valid node-set that is merely empty, so it does not throw.
  EXPECT_TRUE(doc.SelectNodes("//Record[9]").Empty());
  // Item outside the list answers a null node, where operator[] would not check the index.
  EXPECT_TRUE(doc.SelectNodes("//Missing").Item(0).IsNull());
  // A null context node answers null instead of throwing.
  EXPECT_TRUE(Node().SelectSingleNode("//Record").IsNull());
}

TEST(Document, XPathErrorsThrow) {
  const Document doc = Document::Parse("<a><b/></a>");
  // A malformed expression, then three yielding a number, a string and a truth value, then the
  // empty expression: all must throw from both selection methods.
  for (const char* expr : {"//b[", "count(//b)", "string(/a)", "1 = 1", ""}) {
    EXPECT_THROW(doc.SelectSingleNode(expr), automation::Error) << expr;
    EXPECT_THROW(doc.SelectNodes(expr), automation::Error) << expr;
  }
}

TEST(Document, AttributesComeInDocumentOrder) {
  const Document doc =
      Document::Parse("<btnOk Top=\"1\" Caption=\"OK\" Font.Name=\"A\" Items_2=\"x\"/>");
  Element e = doc.DocumentElement();
  e.SetAttribute("Caption", "Go");  // keeps its place
  e.SetAttribute("Hint", "h");      // comes last
  std::vector<std::string> names, values;
  for (const Node& a : e.Attributes()) {
    EXPECT_EQ(a.Type(), NodeType::Attribute);
    EXPECT_EQ(a.Parent(), e);
    names.push_back(a.Name());
    values.push_back(a.Text());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Caption", "Font.Name", "Items_2", "Hint"}));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "Go", "A", "x", "h"}));
  EXPECT_EQ(e.GetAttribute("caption"), "");  // names keep their case
  EXPECT_FALSE(e.HasAttribute("Missing"));
  // "1bad" starts with a digit, which an XML name cannot; the empty name is no name either.
  EXPECT_THROW(e.SetAttribute("1bad", "v"), automation::Error);
  EXPECT_THROW(e.SetAttribute("", "v"), automation::Error);
}

TEST(Document, ElementsAreCreatedAndAppended) {
  Document doc;
  EXPECT_TRUE(doc.DocumentElement().IsNull());
  // CreateElement gives a detached element: no parent until it is appended.
  Element root = doc.CreateElement("Root");
  EXPECT_TRUE(root.Parent().IsNull());
  doc.AsNode().AppendChild(root);
  EXPECT_EQ(doc.DocumentElement(), root);
  EXPECT_EQ(root.Parent(), doc.AsNode());
  Element r1 = root.AppendElement("R1");
  Element r2 = root.AppendElement("R2");
  root.AppendChild(r1);  // moves it to the end
  EXPECT_EQ(root.FirstChild(), r2);
  EXPECT_EQ(r2.NextSibling(), r1);
  // Elements without content are written in the short form.
  EXPECT_EQ(root.Xml(), "<Root><R2/><R1/></Root>");

  // The document node already has Root and takes only one root element.
  EXPECT_THROW(doc.AsNode().AppendElement("Second"), automation::Error);
  EXPECT_THROW(r1.AppendChild(root), automation::Error);  // below itself
  // An element of another document is refused, not adopted.
  EXPECT_THROW(r1.AppendChild(Document().CreateElement("X")), automation::Error);
  EXPECT_THROW(root.AppendElement("a b"), automation::Error);
  EXPECT_THROW(Node().AppendElement("y"), automation::Error);
  r1.SetAttribute("x", "1");
  const Node attr = r1.AttributeNode("x");
  // An attribute takes no element children and cannot itself be appended as a child.
  EXPECT_THROW(attr.AppendElement("y"), automation::Error);
  EXPECT_THROW(root.AppendChild(attr), automation::Error);
}

TEST(Document, NodeHandlesOutliveTheirDocumentAndReplacedChildren) {
  Node kept, oldChild;
  {
    // The Document lives only in this scope; the handles assigned outside it hold the shared tree.
    Document doc = Document::Parse("<a><b>x</b><c/></a>");
    kept = doc.DocumentElement();
    oldChild = doc.SelectSingleNode("/a/b");
    Element loose = doc.CreateElement("never-appended");
    (void)loose;
  }
  kept.SetText("y");  // b and c give way to one text node
  EXPECT_EQ(kept.Xml(), "<a>y</a>");
  // The replaced child is detached but still readable, keeping its own text.
  EXPECT_TRUE(oldChild.Parent().IsNull());
  EXPECT_EQ(oldChild.Text(), "x");
  // The owner document is the same tree; Xml in the default code page 936 gives the GB2312
  // declaration.
  EXPECT_EQ(kept.OwnerDocument().Xml(), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<a>y</a>\n");
}

TEST(Document, WhitespaceBetweenElementsIsDroppedUnlessPreserved) {
  const std::string text = "<Root>\n  <R1 ID=\"1\"/>\n  <R2 ID=\"2\"/>\n  <T> keep </T>\n</Root>";
  const Document plain = Document::Parse(text);
  // With whitespace-only text dropped, Root has three element children; T's text is not
  // whitespace-only and stays.
  EXPECT_EQ(plain.DocumentElement().ChildNodes().Length(), 3u);
  EXPECT_EQ(plain.SelectSingleNode("//T").Text(), " keep ");
  xml::ParseOptions preserve;
  preserve.preserveWhiteSpace = true;
  // The four whitespace-only runs between elements are kept as text nodes: 3 elements + 4 texts =
  // 7.
  EXPECT_EQ(Document::Parse(text, preserve).DocumentElement().ChildNodes().Length(), 7u);
}

TEST(Document, NodeKindsAndNames) {
  // An element's text joins the text and CDATA content below it but not the comment, so /a and /
  // both read "tc".
  const Document doc = Document::Parse("<?pi data?><a x=\"1\">t<![CDATA[c]]><!--m--><b/></a>");
  struct {
    const char* xpath;
    NodeType type;
    std::string name, text;
  } cases[] = {
      {"/a", NodeType::Element, "a", "tc"},
      {"/a/@x", NodeType::Attribute, "x", "1"},
      {"/a/text()[1]", NodeType::Text, "#text", "t"},
      {"/a/text()[2]", NodeType::CData, "#cdata-section", "c"},
      {"/a/comment()", NodeType::Comment, "#comment", "m"},
      {"/processing-instruction()", NodeType::ProcessingInstruction, "pi", "data"},
      {"/", NodeType::Document, "#document", "tc"},
  };
  for (const auto& c : cases) {
    const Node n = doc.SelectSingleNode(c.xpath);
    ASSERT_FALSE(n.IsNull()) << c.xpath;
    EXPECT_EQ(n.Type(), c.type) << c.xpath;
    EXPECT_EQ(n.Name(), c.name) << c.xpath;
    EXPECT_EQ(n.Text(), c.text) << c.xpath;
  }
  // An attribute has no children in this interface even though it holds a value.
  EXPECT_TRUE(doc.SelectSingleNode("/a/@x").ChildNodes().Empty());
  // The document node is the top of the tree: it has no parent.
  EXPECT_TRUE(doc.AsNode().Parent().IsNull());
}

TEST(Document, ParseErrorsGiveTheReasonAndLine) {
  struct {
    std::string text;
    int line;
  } cases[] = {
      {"<a><b></a>", 1},
      {"<a>\n\n<b x=1/>\n</a>", 3},
      {"N", 1},
      {"", 1},
      {"<a>" + Gbk("张") + "\xFF</a>", 1},  // a byte that is no GBK character
      {"<?xml version=\"1.0\" encoding=\"NO-SUCH-CODE\"?><a/>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Document doc = Document::TryParse(c.text);
    EXPECT_TRUE(doc.LastParseError().Failed());
    EXPECT_FALSE(doc.LastParseError().reason.empty());
    EXPECT_EQ(doc.LastParseError().line, c.line);
    EXPECT_TRUE(doc.DocumentElement().IsNull());
    try {
      Document::Parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.what(), doc.LastParseError().Text());
      EXPECT_NE(std::string(e.what()).find("(line " + std::to_string(c.line) + ")"),
                std::string::npos);
    }
  }
  // A successful parse records code 0.
  EXPECT_FALSE(Document::Parse("<a/>").LastParseError().Failed());
  // A missing file throws from ParseFile and shows as a failed parse from TryParseFile.
  EXPECT_THROW(Document::ParseFile(kTestData + "/no-such-file.xml"), automation::Error);
  EXPECT_TRUE(Document::TryParseFile(kTestData + "/no-such-file.xml").LastParseError().Failed());
  // 1234 is not a code page a document accepts.
  EXPECT_THROW(Document(1234), automation::Error);
}

TEST(Document, FilePathsMayUseBackslashes) {
  // The backslash reads as "/", so this opens the same gb2312.xml as the first test.
  const Document doc = Document::ParseFile(kTestData + "\\gb2312.xml");
  EXPECT_EQ(doc.DocumentElement().Name(), "frmQzlb27");
}

}  // namespace

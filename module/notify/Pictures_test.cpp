// Pictures of the recipients dialog (several recipients; system users and portal users) and of
// the portal user picker, in Simplified and Traditional Chinese with the demo language packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "os/CodePage.h"
#include "testdata/NotifyFixture.h"
#include "toolkit/WindowPicture.h"
#include "xml/Document.h"

namespace {

namespace fs = std::filesystem;
using notifytest::Document;
using notifytest::NotifyTest;

// Text as the dialog holds it under the Traditional Chinese code page: UTF-16 turned into Big5
// bytes.
std::string Big5(std::u16string_view text) {
  return os::WideToAnsi(text, os::CP_BIG5);
}

// Four recipients, all of one type ("1" for system users, "5" for portal users), with differing
// mobile, e-mail and message flags, encoded in GBK.
std::string Recipients(const std::string& type) {
  return Document(
      Gbk("<R1 ID=\"0001\" Name=\"王建国\" Mob=\"13812345601\" "
          "Mail=\"wang.jianguo@demo.example.com\" Type=\"" +
          type +
          "\" Msg=\"YNY\"/>"
          "<R2 ID=\"0002\" Name=\"李秀英\" Mob=\"13812345602\" Type=\"" +
          type +
          "\" Msg=\"YYN\"/>"
          "<R3 ID=\"0005\" Name=\"陈静\" Mail=\"chen.jing@demo.example.com\" Type=\"" +
          type +
          "\" Msg=\"NNY\"/>"
          "<R4 ID=\"DS\" Name=\"系统管理员\" Type=\"" +
          type + "\" Msg=\"YNN\"/>"));
}

class Pictures : public NotifyTest {
 protected:
  // The demo language packs are copied below the installation's root, where LanguageFolder looks
  // for MultiLanguage/<language>/ by the interface code page.
  Pictures(const std::string& ui, const std::string& acp, std::string language)
      : NotifyTest(ui, acp), language_(std::move(language)) {
    fs::copy(fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage",
             installation.Root() + "MultiLanguage", fs::copy_options::recursive);
  }
  // Pictures go to the build folder, named by window and language, e.g. TfrmNotify_portal_CHT.png.
  std::string PicturePath(const std::string& name) const {
    const fs::path folder = fs::path(QZLB27_BUILD_DIR) / "pictures";
    fs::create_directories(folder);
    return (folder / (name + "_" + language_ + ".png")).string();
  }
  // The dialog on the four recipients, shown with the editor in the first cell, and with the
  // portal the picker over it; both saved. Answers the dialog's grid rows and the picker's.
  void TakePictures(bool portal, std::vector<std::string>& firstRow,
                    std::vector<std::string>& pickerRow, std::string& pickerCaption) {
    // The portal flag and address are given only for portal pictures, so the system pictures make
    // no bridge call.
    Edit(
        Recipients(portal ? "5" : "1"),
        [&](TfrmNotify& d) {
          ShowAndFocusGrid(d);
          d.grReceive->SetCol(0);
          d.grReceive->SetRow(1);
          // Pending events are handled before the picture, so the editor and the selection are
          // painted.
          toolkit::ProcessMessages();
          EXPECT_TRUE(toolkit::SaveWindowPicture(
              &d, PicturePath(portal ? "TfrmNotify_portal" : "TfrmNotify_system")));
          firstRow = Row(d, 1);
          if (portal) {
            // The picker is shown, its third user row chosen and saved, then cancelled so the
            // dialog's rows stay as they were.
            toolkit::ScriptedModalRunner pickerRun;
            pickerRun.Then([&](toolkit::Form& f) {
              auto& p = dynamic_cast<TfrmPortalUser&>(f);
              p.Show();
              p.grUser->SetRow(3);
              toolkit::ProcessMessages();
              EXPECT_TRUE(toolkit::SaveWindowPicture(&p, PicturePath("TfrmPortalUser")));
              // The two column headers and the name in row 3, which is that of user 0005.
              pickerRow = {p.grUser->Cells(0, 0), p.grUser->Cells(1, 0), p.grUser->Cells(1, 3)};
              pickerCaption = p.Caption();
              return toolkit::mrCancel;
            });
            // The names come from the dialog's own grid, so they are in the code page of the
            // language under test; a fifth user has a Latin name.
            const std::vector<PortalUserPair> users = {{"0001", d.grReceive->Cells(1, 1)},
                                                       {"0002", d.grReceive->Cells(1, 2)},
                                                       {"0005", d.grReceive->Cells(1, 3)},
                                                       {"DS", d.grReceive->Cells(1, 4)},
                                                       {"0009", "Zhou Ting"}};
            PickPortalUser(&d, users);
          }
          return toolkit::mrCancel;
        },
        portal ? "Y" : "N", portal ? "http://127.0.0.1:8765/portal" : "");
  }
  std::string language_;
};

class SimplifiedPictures : public Pictures {
 protected:
  // Interface and system code page agree in each language fixture.
  SimplifiedPictures() : Pictures("936", "936", "CHS") {}
};

class TraditionalPictures : public Pictures {
 protected:
  TraditionalPictures() : Pictures("950", "950", "CHT") {}
};

TEST_F(SimplifiedPictures, RecipientsAndPicker) {
  std::vector<std::string> row, picker;
  std::string caption;
  // Both runs fill the same vectors; the system run leaves picker and caption untouched.
  TakePictures(false, row, picker, caption);
  EXPECT_EQ(row[1], Gbk("王建国"));
  EXPECT_EQ(row[4], Gbk("1.系统用户"));
  TakePictures(true, row, picker, caption);
  EXPECT_EQ(row[4], Gbk("5.Portal用户"));
  EXPECT_EQ(picker, (std::vector<std::string>{Gbk("用户编号"), Gbk("用户名称"), Gbk("陈静")}));
  EXPECT_EQ(caption, Gbk("被通知人"));
}

TEST_F(TraditionalPictures, RecipientsAndPicker) {
  std::vector<std::string> row, picker;
  std::string caption;
  TakePictures(false, row, picker, caption);
  EXPECT_EQ(row[1], Big5(u"王建國"));
  EXPECT_EQ(row[4], Big5(u"1.系統用戶"));
  // An empty document: only the fixed texts from the Traditional packs are checked.
  Edit("", [](TfrmNotify& d) {
    EXPECT_EQ(d.Caption(), Big5(u"被通知人"));
    EXPECT_EQ(d.grReceive->Cells(2, 0), Big5(u"手機號碼"));
    EXPECT_EQ(d.grReceive->Cells(6, 0), Big5(u"簡訊"));
    EXPECT_EQ(d.BitBtn1->Caption(), Big5(u"確定"));
    EXPECT_EQ(d.me04->Lines()->At(0), Big5(u"[F2]系統用戶開窗"));
    return toolkit::mrCancel;
  });
  TakePictures(true, row, picker, caption);
  EXPECT_EQ(row[4], Big5(u"5.Portal用戶"));
  EXPECT_EQ(picker,
            (std::vector<std::string>{Big5(u"用戶編號"), Big5(u"用戶名稱"), Big5(u"陳靜")}));
  EXPECT_EQ(caption, Big5(u"被通知人"));
}

class EnglishDialog : public Pictures {
 protected:
  EnglishDialog() : Pictures("437", "437", "ENG") {}
};

// OK on the dialog writes the row back with an empty Name added.
TEST_F(EnglishDialog, TextsFromTheEnglishPacks) {
  const std::string given = Document("<R1 ID=\"0001\" Type=\"1\" Msg=\"YNN\"/>");
  EXPECT_EQ(
      Edit(
          given,
          [](TfrmNotify& d) {
            EXPECT_EQ(d.Caption(), "Recipients");
            EXPECT_EQ(d.grReceive->Cells(0, 0), "Recipient");
            EXPECT_EQ(d.grReceive->Cells(6, 0), "SMS");
            EXPECT_EQ(d.grReceive->Cells(4, 1), "1.System user");
            EXPECT_EQ(d.BitBtn2->Caption(), "Cancel");
            EXPECT_EQ(d.grReceive->Font()->Name(), "Tahoma");
            // Nothing cut: every English header and the type entry fit their columns.
            for (int c = 0; c < 8; ++c) {
              // Each of the eight headers must be strictly narrower than its column in the grid's
              // font.
              EXPECT_GT(d.grReceive->ColWidths(c), d.grReceive->TextWidth(d.grReceive->Cells(c, 0)))
                  << d.grReceive->Cells(c, 0);
            }
            EXPECT_GT(d.grReceive->ColWidths(4), d.grReceive->TextWidth("1.System user"));
            return PressOk(d);
          }),
      Document("<R1 ID=\"0001\" Name=\"\" Type=\"1\" Msg=\"YNN\"/>"));
}

// The element names of a pack: the components it names and the messages it holds.
std::set<std::string> PackNames(const fs::path& file) {
  std::set<std::string> names;
  // The XPath takes every child element of Components and of Messages below the root; equal names
  // collapse in the set.
  const xml::Document pack = xml::Document::ParseFile(file.string());
  for (const xml::Node& element : pack.SelectNodes("/*/Components/* | /*/Messages/*"))
    names.insert(element.Name());
  return names;
}

TEST(NotifyPacks, EveryLanguageNamesTheSameComponentsAndMessages) {
  const fs::path folder = fs::path(QZLB27_SOURCE_DIR) / "data" / "MultiLanguage";
  for (const char* pack : {"TfrmNotify.Lng", "TfrmPortalUser.Lng"}) {
    // The Simplified pack is the reference; it must not be empty, or two empty packs would pass as
    // equal.
    const std::set<std::string> simplified = PackNames(folder / "CHS" / pack);
    EXPECT_FALSE(simplified.empty()) << pack;
    for (const char* language : {"CHT", "ENG"})
      EXPECT_EQ(PackNames(folder / language / pack), simplified) << language << " " << pack;
  }
}

}  // namespace

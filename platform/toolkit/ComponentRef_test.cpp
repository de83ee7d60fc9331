// Component references: published as properties of the toolkit's own classes, set and read by
// name, resolved by the form loader, and forgotten when the component pointed at is destroyed.
#include "toolkit/ComponentRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"

namespace toolkit {
namespace {

// A component that refers to others the way a module control does: a windowed control, any
// control, any component (a data source), and a label of its own, each published.
class TReferrer : public NonVisualComponent {
  Q_OBJECT
  Q_PROPERTY(toolkit::WinControl* Target READ Target WRITE SetTarget)
  Q_PROPERTY(toolkit::Control* Shown READ Shown WRITE SetShown)
  Q_PROPERTY(toolkit::Component* Source READ Source WRITE SetSource)
  Q_PROPERTY(toolkit::Persistent* Anything READ Anything WRITE SetAnything)
  Q_PROPERTY(toolkit::Label* Caption READ CaptionLabel WRITE SetCaptionLabel)

 public:
  explicit TReferrer(Component* owner) : NonVisualComponent(owner) {}

  WinControl* Target() const { return target_; }
  void SetTarget(WinControl* target) { target_ = target; }
  Control* Shown() const { return shown_; }
  void SetShown(Control* shown) { shown_ = shown; }
  Component* Source() const { return source_; }
  void SetSource(Component* source) { source_ = source; }
  Persistent* Anything() const { return anything_; }
  void SetAnything(Persistent* anything) { anything_ = anything; }
  Label* CaptionLabel() const { return label_; }
  void SetCaptionLabel(Label* label) { label_ = label; }

  std::vector<std::string> gone;

 private:
  ComponentRef<WinControl> target_{[this] { gone.push_back("target"); }};
  ComponentRef<Control> shown_;
  ComponentRef<Component> source_{[this] { gone.push_back("source"); }};
  Persistent* anything_ = nullptr;
  ComponentRef<Label> label_;
};

class ComponentRefTest : public testing::Test {
 protected:
  void SetUp() override {
    form = new Form(nullptr);
    form->SetName("frmRefs");
    edit = Make<Edit>("edName");
    label = Make<Label>("lblName");
    referrer = new TReferrer(form);
    referrer->SetName("Referrer");
    source = new NonVisualComponent(form);
    source->SetName("dsSource");
  }
  void TearDown() override { Free(form); }

  template <class T>
  T* Make(const char* name) {
    auto* control = new T(form);
    control->SetName(name);
    control->SetParent(form);
    return control;
  }

  Form* form = nullptr;
  Edit* edit = nullptr;
  Label* label = nullptr;
  TReferrer* referrer = nullptr;
  NonVisualComponent* source = nullptr;
};

TEST_F(ComponentRefTest, ReferencesAreObjectPropertiesThatTakeTheirOwnClassOnly) {
  const struct {
    const char* property;
    Persistent* value;
    bool taken;
  } cases[] = {
      {"Target", nullptr, true},  // null: points at nothing
      {"Target", edit, true},
      {"Target", label, false},         // a label is a control, not a windowed one
      {"Target", edit->Font(), false},  // a font is no control at all
      {"Shown", label, true},
      {"Source", source, true},  // a non-visual component
      {"Source", edit->Font(), false},
      {"Anything", edit->Font(), true},  // a font is persistent
      {"Caption", label, true},          // a pointer to a Qt class of this layer
      {"Caption", edit, false},
  };
  for (const auto& c : cases) {
    const std::string what =
        std::string(c.property) + " = " + (c.value ? c.value->ClassName() : "nil");
    EXPECT_EQ(PropertyKind(referrer, c.property), PropKind::Object) << what;
    SetObjectProperty(referrer, c.property, nullptr);
    if (c.taken) {
      SetObjectProperty(referrer, c.property, c.value);
      EXPECT_EQ(GetObjectProperty(referrer, c.property), c.value) << what;
    } else {
      EXPECT_THROW(SetObjectProperty(referrer, c.property, c.value), Error) << what;
      EXPECT_EQ(GetObjectProperty(referrer, c.property), nullptr) << what;
    }
  }
  // The typed accessors see the same objects.
  SetObjectProperty(referrer, "Target", edit);
  EXPECT_EQ(referrer->Target(), edit);
  SetObjectProperty(referrer, "Source", form);
  EXPECT_EQ(referrer->Source(), form);
}

TEST_F(ComponentRefTest, AReferenceForgetsTheComponentHoweverItGoes) {
  referrer->SetTarget(edit);
  referrer->SetSource(source);
  referrer->SetCaptionLabel(label);
  // Pointing elsewhere gives no notice for the component left.
  auto* other = Make<Edit>("edOther");
  referrer->SetTarget(other);
  referrer->SetTarget(edit);
  EXPECT_TRUE(referrer->gone.empty());

  Free(edit);  // by Free
  EXPECT_EQ(referrer->Target(), nullptr);
  EXPECT_EQ(GetObjectProperty(referrer, "Target"), nullptr);
  EXPECT_EQ(referrer->gone, std::vector<std::string>{"target"});

  delete source;  // by plain destruction
  EXPECT_EQ(referrer->Source(), nullptr);
  EXPECT_EQ(referrer->gone, (std::vector<std::string>{"target", "source"}));

  // With the panel that holds it, by its owner.
  auto* panel = Make<Panel>("pnl");
  auto* inner = new Button(panel);
  inner->SetParent(panel);
  referrer->SetShown(inner);
  Free(panel);
  EXPECT_EQ(referrer->Shown(), nullptr);
  EXPECT_EQ(referrer->CaptionLabel(), label);

  // A reference that goes first leaves the component alone.
  auto* early = new TReferrer(form);
  early->SetTarget(other);
  Free(early);
  Free(other);
}

TEST_F(ComponentRefTest, ALabelGivesUpTheAcceleratorOfAControlThatIsGone) {
  label->SetCaption("&Name");
  label->SetFocusControl(edit);
  EXPECT_EQ(label->text(), "&Name");  // the letter is a shortcut to the edit
  EXPECT_EQ(label->buddy(), edit);
  Free(edit);
  EXPECT_EQ(label->FocusControl(), nullptr);
  EXPECT_EQ(label->buddy(), nullptr);
  EXPECT_EQ(label->text(), "Name");  // shown as without a focus control
}

// A description naming references of each kind; they are resolved once the whole window is read,
// so a reference may name a component described after it.
TEST_F(ComponentRefTest, TheFormLoaderResolvesReferencesByName) {
  Free(form);
  form = new Form(nullptr);
  LoadFormDescription(form,
                      "object frmRefs: TForm\n"
                      "  object Referrer: TReferrerTest\n"
                      "    Target = EDNAME\n"  // names are found without regard to case
                      "    Shown = lblName\n"
                      "    Source = frmRefs\n"  // the window itself
                      "    Caption = nil\n"
                      "  end\n"
                      "  object lblName: TLabel\n"
                      "    FocusControl = edName\n"
                      "  end\n"
                      "  object edName: TEdit\n"
                      "  end\n"
                      "end\n",
                      "TRefs.form", true);
  EndFormLoading(form);
  auto* loaded = form->FindComponent<TReferrer>("Referrer");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Target(), form->FindComponent("edName"));
  EXPECT_EQ(loaded->Shown(), form->FindComponent("lblName"));
  EXPECT_EQ(loaded->Source(), form);
  EXPECT_EQ(loaded->CaptionLabel(), nullptr);
  EXPECT_EQ(form->FindComponent<Label>("lblName")->FocusControl(), form->FindComponent("edName"));

  // A component of another class than the reference takes fails with its line.
  std::unique_ptr<Form, FreeDeleter> broken(new Form(nullptr));
  try {
    LoadFormDescription(broken.get(),
                        "object frmRefs: TForm\n"
                        "  object lblName: TLabel\n"
                        "  end\n"
                        "  object Referrer: TReferrerTest\n"
                        "    Target = lblName\n"
                        "  end\n"
                        "end\n",
                        "TBadRefs.form", true);
    ADD_FAILURE() << "a label was taken as a windowed control";
  } catch (const FormDescriptionError& e) {
    EXPECT_EQ(e.Line(), 5) << e.what();
    EXPECT_EQ(e.Name(), "Target") << e.what();
  }
}

TOOLKIT_REGISTER_CLASS(TReferrer, "TReferrerTest");

}  // namespace
}  // namespace toolkit

#include "ComponentRef_test.moc"

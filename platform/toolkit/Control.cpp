// The mixins' core: construction and unhooking, parents, bounds, visibility, texts, fonts and
// colours, and the event filter that routes each Qt event to the unit of its concern.
#include "toolkit/Control.h"

#include <QEvent>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

#include "os/CodePage.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"

namespace toolkit {

namespace {

// The control of every widget that is one, while the control lives: the child lists and the
// lookups of a control from its widget find it here instead of casting across the class
// hierarchy of each widget they meet. Widgets live on the program's main thread alone.
std::unordered_map<const QWidget*, Control*>& ControlsByWidget() {
  static std::unordered_map<const QWidget*, Control*> controls;
  return controls;
}

Control* ControlOfWidget(const QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  const auto& controls = ControlsByWidget();
  const auto it = controls.find(static_cast<const QWidget*>(object));
  return it == controls.end() ? nullptr : it->second;
}

// The inner widgets fed to a control (FeedEventsFrom), each with the control it reports to. The
// inner widget is watched: one that has gone leaves a link no new widget at its address may take
// for its own. A control takes its links back when it unhooks.
struct InnerLink {
  QPointer<QWidget> inner;
  Control* control = nullptr;
};

struct InnerLinks {
  std::unordered_map<const QObject*, InnerLink> byWidget;
  size_t purged_at = 0;

  // Forgets the links of inner widgets that have gone, once the table has grown well past its
  // size at the last such pass.
  void Purge() {
    if (byWidget.size() < 2 * purged_at + 64) return;
    std::erase_if(byWidget, [](const auto& link) { return link.second.inner.isNull(); });
    purged_at = byWidget.size();
  }
};

InnerLinks& Inner() {
  static InnerLinks links;
  return links;
}

}  // namespace

// Passes the Qt events of the controls' widgets and of their inner widgets to their controls:
// one object for all of them, so that a control costs its widget no object of its own. A widget
// that reaches no control (its control has unhooked) passes its events on untouched.
class ControlEventFilter : public QObject {
 public:
  static ControlEventFilter* Shared() {
    // Made on the main thread with the first control and kept for the life of the process.
    static auto* filter = new ControlEventFilter();
    return filter;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    Control* control = ControlOf(watched);
    return control && control->FilterEvent(watched, event);
  }
};

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(QWidget* self, Component* owner)
    : Component(owner), self_(self), font_(std::make_unique<toolkit::Font>()) {
  // Made by the form loader, the control is about to be put on its window, whose font it takes
  // then (ParentFont): it starts with that font instead of showing its own and changing it at
  // once. A parent with a font of its own still gives it that one.
  if (IsLoading()) {
    if (Control* window = MixinCast<Control>(owner)) font_->Assign(*window->Font());
  }
  ControlsByWidget()[self_] = this;
  self_->installEventFilter(ControlEventFilter::Shared());
  font_->SetChangeHandler([this] {
    if (!assigning_parent_font_) parent_font_ = false;
    FontChanged();
  });
  // A widget born in its parent's widget has that font already: while it is the control's, the
  // widget keeps it as its parent's (the control sets it on the widget when its font changes or
  // stops following the parent's).
  const QFont font = font_->ToQFont();
  if (!self_->parentWidget() || self_->font() != font) self_->setFont(font);
}

Control::~Control() {
  if (parent_) {
    auto& list = parent_->tab_list_;
    list.erase(std::remove(list.begin(), list.end(), static_cast<Control*>(this)), list.end());
  }
  // The Qt widget, and the inner widgets it holds, outlive this part of the object for a moment:
  // Qt destroys them after the mixins.
  Unhook();
}

void Control::Unhook() {
  // Nothing here may send an event: the widget would dispatch it to the overrides of a derived
  // class that is already gone.
  QObject* filter = ControlEventFilter::Shared();
  auto& links = Inner().byWidget;
  for (const QPointer<QWidget>& inner : inner_widgets_) {
    if (!inner) continue;
    if (auto it = links.find(inner.data()); it != links.end() && it->second.control == this)
      links.erase(it);
    inner->removeEventFilter(filter);
    // Handlers a derived control tied to an inner widget's signals would run on what is left.
    QObject::disconnect(inner, nullptr, self_, nullptr);
  }
  inner_widgets_.clear();
  // The widget reaches no control from now on: its events pass on untouched.
  self_->removeEventFilter(filter);
  if (auto it = ControlsByWidget().find(self_);
      it != ControlsByWidget().end() && it->second == this)
    ControlsByWidget().erase(it);
}

QObject* Control::Object() {
  return self_;
}

void Control::SetParent(WinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw Error("A control cannot be its own parent");
  if (parent_) {
    auto& list = parent_->tab_list_;
    list.erase(std::remove(list.begin(), list.end(), static_cast<Control*>(this)), list.end());
  }
  WinControl* old = parent_;
  parent_ = parent;
  // A widget born in its parent's widget (BornParentWidget) is there already.
  QWidget* target = parent ? parent->Widget() : nullptr;
  if (old || self_->parentWidget() != target) {
    self_->setParent(target);
    // Colours shown through the palette the former parent gave stay.
    KeepInheritedColours(self_);
  }
  if (parent) {
    if (WinControl* win = AsWinControl()) parent->tab_list_.push_back(win);
    if (parent_font_) ParentFontChanged();
    ShowWidget(self_, visible_);
    if (align_ != alNone) parent->has_aligned_children_ = true;
    parent->AlignControls();
  }
  if (old) old->AlignControls();
}

Form* Control::ParentForm() const {
  const Control* control = this;
  while (control->parent_) control = control->parent_;
  return dynamic_cast<Form*>(const_cast<Control*>(control));
}

int Control::Left() const {
  return self_->geometry().x();
}
int Control::Top() const {
  return self_->geometry().y();
}
int Control::Width() const {
  return self_->geometry().width();
}
int Control::Height() const {
  return self_->geometry().height();
}

void Control::SetBounds(int left, int top, int width, int height) {
  self_->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // A hidden widget gets its resize event only when shown; its aligned children must follow now.
  if (WinControl* win = AsWinControl()) win->AlignControls();
  if (align_ != alNone) RequestAlign();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // A control turned off while it has the focus is left, and the focus goes nowhere: Qt would
  // hand it on to the next control of the tab order, entering that one, whose exit (a check of
  // its value) would then run when the program gives the focus back to this control.
  if (!enabled && self_->hasFocus()) self_->clearFocus();
  self_->setEnabled(enabled);
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (parent_) ShowWidget(self_, visible_);
  if (align_ != alNone) RequestAlign();
}

bool Control::Showing() const {
  return self_->isVisible();
}

void Control::SetHint(std::string hint) {
  hint_ = std::move(hint);
  self_->setToolTip(ToScreen(hint_));
}

void Control::SetFont(toolkit::Font* font) {
  if (font) font_->Assign(*font);
}

void Control::ShowWidget(QWidget* widget, bool visible) {
  // A child widget Qt has not hidden is shown, or shows with its parent. Showing it again would
  // only polish it and send its show events now, for each widget on its own as a window is read,
  // instead of once for all of them as the window shows.
  if (visible && !widget->isWindow() && !widget->isHidden()) return;
  widget->setVisible(visible);
}

void Control::SetParentFont(bool parentFont) {
  parent_font_ = parentFont;
  // A control with a font of its own keeps it when its parent's changes.
  if (!parentFont && !self_->testAttribute(Qt::WA_SetFont)) self_->setFont(font_->ToQFont());
  if (parentFont && parent_) ParentFontChanged();
}

void Control::ParentFontChanged() {
  if (!parent_ || !parent_font_) return;
  assigning_parent_font_ = true;
  font_->Assign(*parent_->Font());
  assigning_parent_font_ = false;
}

void Control::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  ColorChanged();
}

void Control::SetTextValue(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  TextChanged();
}

int Control::CodePage() const {
  return font_->CodePage();
}

namespace {

// The texts shown last, by code page: a window's captions, hints and items come again with every
// window of its class, and decoding a text of a double-byte code page costs far more than finding
// it again. The shown strings share their data with the kept ones.
struct ShownTexts {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };
  static constexpr size_t kLimit = 4096;  // past it, the kept texts start again
  int codePage = 0;
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts;
};

}  // namespace

QString Control::ToScreen(std::string_view text) const {
  const int codePage = CodePage();
  thread_local ShownTexts shown[2];
  ShownTexts* kept = shown[0].codePage == codePage   ? &shown[0]
                     : shown[1].codePage == codePage ? &shown[1]
                                                     : nullptr;
  if (!kept) {
    // A code page not kept takes the place of the second one; the first becomes the second.
    std::swap(shown[0], shown[1]);
    kept = &shown[0];
    kept->codePage = codePage;
    kept->texts.clear();
  }
  if (const auto found = kept->texts.find(text); found != kept->texts.end()) return found->second;
  QString screen = QString::fromStdU16String(os::AnsiToWide(text, codePage));
  if (kept->texts.size() >= ShownTexts::kLimit) kept->texts.clear();
  kept->texts.emplace(std::string(text), screen);
  return screen;
}

std::string Control::FromScreen(const QString& text) const {
  return os::WideToAnsi(text.toStdU16String(), CodePage());
}

int Control::TextWidth(std::string_view text) const {
  return QFontMetrics(font_->ToQFont()).horizontalAdvance(ToScreen(text));
}

int Control::TextHeight(std::string_view text) const {
  const QFontMetrics metrics(font_->ToQFont());
  return text.empty() ? metrics.height() : metrics.boundingRect(ToScreen(text)).height();
}

void Control::BringToFront() {
  self_->raise();
}
void Control::SendToBack() {
  self_->lower();
}
void Control::Repaint() {
  self_->repaint();
}
void Control::Invalidate() {
  self_->update();
}

void Control::Click() {
  FOnClick(this);
}
bool Control::DialogKey(Word, ShiftState) {
  return false;
}
void Control::DblClick() {
  FOnDblClick(this);
}

void Control::FontChanged() {
  self_->setFont(font_->ToQFont());
  QPalette palette = self_->palette();
  const QColor color = ToQColor(font_->Color());
  if (color.isValid()) {
    // The font's colour is that of an enabled control; a disabled one keeps the greyed text of
    // the style.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::WindowText, color);
      palette.setColor(group, QPalette::Text, color);
      palette.setColor(group, QPalette::ButtonText, color);
    }
    self_->setPalette(palette);
  }
  TextChanged();
  if (!hint_.empty()) self_->setToolTip(ToScreen(hint_));
  if (WinControl* win = AsWinControl()) {
    for (Control* child : win->ControlList()) child->ParentFontChanged();
  }
}

namespace {

// Whether `palette` has `color` as its window colour in every colour group.
bool ShowsWindowColour(const QPalette& palette, const QColor& color) {
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (palette.color(group, QPalette::Window) != color) return false;
  }
  return true;
}

// Whether `palette` has `color` as the base of an enabled widget (active and inactive).
bool ShowsBaseColour(const QPalette& palette, const QColor& color) {
  return palette.color(QPalette::Active, QPalette::Base) == color &&
         palette.color(QPalette::Inactive, QPalette::Base) == color;
}

}  // namespace

void Control::ShowBaseColour(QWidget* widget) {
  const QColor color = ToQColor(color_);
  // An edit in a Qt style shows a disabled field in the window's colour: the palette that keeps
  // the control's colour there is made when the control is disabled, not for every edit of a
  // window. Setting a palette costs an edit the resolution of every colour of its widgets.
  if (!base_forced_ && color.isValid() && self_->isEnabled() &&
      !widget->testAttribute(Qt::WA_SetPalette) && ShowsBaseColour(widget->palette(), color)) {
    base_inherited_ = true;
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  widget->setPalette(palette);
}

void Control::KeepInheritedBase(bool now) {
  if (!now || !base_inherited_) return;
  base_inherited_ = false;
  base_forced_ = true;
  ColorChanged();
  base_forced_ = false;
}

void Control::ColorChanged() {
  const QColor color = ToQColor(color_);
  if (!color.isValid()) {
    colour_inherited_ = false;
    self_->setAutoFillBackground(false);
    return;
  }
  self_->setAutoFillBackground(true);
  // A control whose colour is the one its widget inherits (a panel in clBtnFace on a window in
  // clBtnFace) shows it without a palette of its own, so that the widgets in it share the
  // palette they inherit instead of resolving and comparing one of their own each time one of
  // them is parented or shown. It takes its own palette as soon as it would no longer get its
  // colour that way (KeepInheritedColours).
  if (!self_->testAttribute(Qt::WA_SetPalette) && ShowsWindowColour(self_->palette(), color)) {
    colour_inherited_ = true;
    return;
  }
  SetOwnWindowColour(color);
}

void Control::SetOwnWindowColour(const QColor& color) {
  colour_inherited_ = false;
  QPalette palette = self_->palette();
  palette.setColor(QPalette::Window, color);
  self_->setPalette(palette);
  // The controls below that showed this widget's former colour as their own keep theirs.
  KeepInheritedColoursBelow(self_);
}

void Control::KeepInheritedColours(QWidget* widget) {
  if (widget->isWindow()) return;
  Control* control = ControlOfWidget(widget);
  if (control && control->base_inherited_)
    control->KeepInheritedBase(!ShowsBaseColour(widget->palette(), ToQColor(control->color_)));
  if (control && control->colour_inherited_) {
    const QColor color = ToQColor(control->color_);
    if (!ShowsWindowColour(widget->palette(), color)) {
      control->SetOwnWindowColour(color);
      return;
    }
  }
  KeepInheritedColoursBelow(widget);
}

void Control::KeepInheritedColoursBelow(QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (child->isWidgetType()) KeepInheritedColours(static_cast<QWidget*>(child));
  }
}

void Control::FeedEventsFrom(QWidget* inner) {
  if (!inner) return;
  InnerLinks& links = Inner();
  links.byWidget[inner] = InnerLink{inner, this};
  links.Purge();
  inner->installEventFilter(ControlEventFilter::Shared());
  const bool known = std::any_of(inner_widgets_.begin(), inner_widgets_.end(),
                                 [inner](const QPointer<QWidget>& w) { return w == inner; });
  if (!known) {
    // Inner widgets come and go with a control's style (a combo box's edit, a grid's cell
    // editor): the gone ones leave the list here.
    std::erase_if(inner_widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    inner_widgets_.emplace_back(inner);
  }
}

void Control::Dispatch(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleException(Error("Unknown error"));
  }
}

bool Control::FilterEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return MouseEventArrived(watched, event);
    case QEvent::ContextMenu:
      return ContextMenuRequested(watched, event);
    case QEvent::ToolTip:
      return Application::Instance().HintRequested(watched, event);
    case QEvent::EnabledChange:
      if (watched == self_) KeepInheritedBase(!self_->isEnabled());
      return MessageArrived(event);
    default:
      return MessageArrived(event);
  }
}

Control* ControlOf(QObject* object) {
  if (!object) return nullptr;
  if (Control* control = ControlOfWidget(object)) return control;
  auto& links = Inner().byWidget;
  const auto it = links.find(object);
  if (it == links.end()) return nullptr;
  if (it->second.inner.data() != object) {
    // The inner widget of this address has gone: this is another widget.
    links.erase(it);
    return nullptr;
  }
  return it->second.control;
}

// ---------------------------------------------------------------------------------------------
// WinControl

WinControl::WinControl(QWidget* self, Component* owner) : Control(self, owner) {
  self->setFocusPolicy(Qt::StrongFocus);
}

WinControl::~WinControl() {
  if (Form* form = ParentForm(); form && form != this) {
    auto within = [this](WinControl* c) {
      return c == this || (c && Widget()->isAncestorOf(c->Widget()));
    };
    if (within(form->active_control_)) form->active_control_ = nullptr;
    if (within(form->entered_control_)) form->entered_control_ = nullptr;
  }
  // Children are destroyed by Qt after this part is gone; they must not reach back.
  for (Control* child : ControlList()) child->parent_ = nullptr;
  tab_list_.clear();
}

void WinControl::SetParent(WinControl* parent) {
  Control::SetParent(parent);
}

std::vector<Control*> WinControl::ControlList() const {
  std::vector<Control*> list;
  for (QObject* child : Widget()->children()) {
    Control* control = ControlOfWidget(child);
    if (control && control->parent_ == this) list.push_back(control);
  }
  return list;
}

int WinControl::ControlCount() const {
  return static_cast<int>(ControlList().size());
}

Control* WinControl::Controls(int index) const {
  const std::vector<Control*> list = ControlList();
  if (index < 0 || index >= static_cast<int>(list.size())) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return list[static_cast<size_t>(index)];
}

bool WinControl::FilterEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      return FocusEventArrived(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return HandleKey(watched, event);
    case QEvent::Resize:
    case QEvent::LayoutRequest:
      if (watched == Widget()) AlignControls();
      break;
    default:
      break;
  }
  return Control::FilterEvent(watched, event);
}

namespace {
[[maybe_unused]] const bool mixin_names = [] {
  RegisterClassName("TControl", &Control::staticMetaObject);
  RegisterClassName("TWinControl", &WinControl::staticMetaObject);
  return true;
}();
}  // namespace

}  // namespace toolkit

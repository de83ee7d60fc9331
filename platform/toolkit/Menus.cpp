/*
 * Connects the toolkit's menu components to Qt menus. Each MenuItem owns a QAction and, once it is
 * asked for one, a QMenu filled with its sub-items' actions; a Menu owns a root MenuItem whose
 * sub-items are its entries. Property changes go through Refresh, which updates the item's own
 * action, and changes to the sub-items go through Rebuild, which refills the parent's QMenu and
 * radio groups. Both are put off while the item or its root menu is loading, and run once from
 * Loaded through FinishWaiting. Rebuild tells the owning Menu through ItemsChanged, which a
 * MainMenu uses to refill its QMenuBar.
 */
#include "toolkit/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <string>
#include <utility>

namespace toolkit {
namespace {

// The desktop toolkit's short-cut value: a virtual key (toolkit/KeyCodes.h) with 0x2000 Shift,
// 0x4000 Ctrl and 0x8000 Alt.
QKeySequence ShortCutSequence(int shortCut) {
  // Zero means no short cut and gives an empty sequence.
  if (shortCut == 0) return {};
  // Only the low byte holds the virtual key; for example 0x6000 | key becomes Shift+Ctrl plus that
  // key. A key with no Qt equivalent gives no short cut, whatever the modifiers.
  const int key = QtKeyOf(static_cast<Word>(shortCut & 0xFF));
  if (key == 0) return {};
  int modifiers = 0;
  if (shortCut & 0x2000) modifiers |= Qt::ShiftModifier;
  if (shortCut & 0x4000) modifiers |= Qt::ControlModifier;
  if (shortCut & 0x8000) modifiers |= Qt::AltModifier;
  return QKeySequence(key | modifiers);
}

// Keeps a main menu's bar across the top of its form.
class MenuBarPlacer : public QObject {
 public:
  // Because the placer is a child of the bar, it is deleted along with the bar.
  MenuBarPlacer(QWidget* form, QMenuBar* bar) : QObject(bar), bar_(bar) {
    form->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* form = static_cast<QWidget*>(watched);
      // On each resize the bar spans the form's full width at its preferred height.
      bar_->setGeometry(0, 0, form->width(), bar_->sizeHint().height());
    }
    // Returning false lets the form handle its resize as usual.
    return false;
  }

 private:
  QMenuBar* bar_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// MenuItem

MenuItem::MenuItem(Component* owner) : QWidget(nullptr), WinControl(this, owner) {
  setFocusPolicy(Qt::NoFocus);
  SetClickOnMouseUp(false);
  action_ = new QAction(this);
  // Qt has already flipped a checkable action before triggered fires. Click may also change
  // checked_ through AutoCheck, so the action is reset to checked_ afterwards.
  QObject::connect(action_, &QAction::triggered, this, [this] {
    Dispatch([this] { Click(); });
    // Qt toggles a checkable action itself; Checked is the item's own.
    action_->setChecked(checked_);
  });
}

MenuItem::~MenuItem() {
  // Only the parent link is undone: the item leaves its parent's list, and the sub-items are left
  // without a parent but are not destroyed.
  if (parent_item_) {
    auto& list = parent_item_->items_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (Menu* menu = parent_item_->GetParentMenu()) menu->ItemsChanged();
  }
  for (MenuItem* item : items_) item->parent_item_ = nullptr;
}

void MenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // Checking a radio item clears its group; unchecking leaves the siblings as they are.
  if (checked_ && radio_item_) UncheckGroup();
  Refresh();
}

void MenuItem::UncheckGroup() {
  if (!parent_item_) return;
  // The group is the siblings that are radio items with the same GroupIndex. checked_ is set
  // directly so that no sibling runs UncheckGroup again.
  for (MenuItem* sibling : parent_item_->items_) {
    if (sibling != this && sibling->radio_item_ && sibling->group_index_ == group_index_ &&
        sibling->checked_) {
      sibling->checked_ = false;
      sibling->Refresh();
    }
  }
}

void MenuItem::SetRadioItem(bool radio) {
  radio_item_ = radio;
  if (checked_ && radio_item_) UncheckGroup();
  // The parent's Rebuild moves the action into or out of the matching QActionGroup.
  if (parent_item_) parent_item_->Rebuild();
  Refresh();
}

void MenuItem::SetGroupIndex(int index) {
  group_index_ = index;
  if (checked_ && radio_item_) UncheckGroup();
  if (parent_item_) parent_item_->Rebuild();
}

void MenuItem::SetDefault(bool isDefault) {
  default_ = isDefault;
  Refresh();
}

void MenuItem::SetImageIndex(int index) {
  image_index_ = index;
  RefreshIcons();
}

void MenuItem::SetShortCut(int shortCut) {
  short_cut_ = shortCut;
  Refresh();
}

MenuItem* MenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw Error("Menu index out of range (" + std::to_string(index) + ")");
  }
  return items_[static_cast<size_t>(index)];
}

int MenuItem::IndexOf(const MenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void MenuItem::Add(MenuItem* item) {
  Insert(Count(), item);
}

void MenuItem::Insert(int index, MenuItem* item) {
  if (!item) return;
  // Walks from this item up through its parents, because inserting an item under itself or under
  // one of its own sub-items would make a cycle.
  for (const MenuItem* p = this; p; p = p->parent_item_) {
    if (p == item) throw Error("A menu item cannot be inserted into itself");
  }
  // The item leaves its former parent first, so it is never in two lists; that parent is rebuilt
  // too.
  if (item->parent_item_) item->parent_item_->Remove(item);
  // An index out of range is clamped: with 3 sub-items, Insert(10, item) puts it at 3.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_item_ = this;
  Rebuild();
}

void MenuItem::Remove(MenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_item_ = nullptr;
  // The action is also taken out of this QMenu and its radio group, so a removed item leaves
  // nothing behind in Qt.
  if (submenu_) submenu_->removeAction(item->action_);
  if (item->action_->actionGroup()) item->action_->actionGroup()->removeAction(item->action_);
  Rebuild();
}

void MenuItem::Clear() {
  while (!items_.empty()) Remove(items_.back());
}

Menu* MenuItem::GetParentMenu() const {
  const MenuItem* item = this;
  while (item->parent_item_) item = item->parent_item_;
  // Only a Menu's root item has root_of_ set, so an item not under a menu gives null.
  return item->root_of_;
}

int MenuItem::MenuIndex() const {
  return parent_item_ ? parent_item_->IndexOf(this) : -1;
}

void MenuItem::SetMenuIndex(int index) {
  if (!parent_item_) return;
  // The parent is kept here because Remove clears parent_item_.
  MenuItem* parent = parent_item_;
  parent->Remove(this);
  parent->Insert(index, this);
}

void MenuItem::SetParent(WinControl* parent) {
  if (auto* item = dynamic_cast<MenuItem*>(parent)) {
    item->Add(this);
  } else if (auto* menu = dynamic_cast<Menu*>(parent)) {
    menu->Items()->Add(this);
  } else if (parent) {
    throw Error("A menu item belongs in a menu or another menu item");
  } else if (parent_item_) {
    parent_item_->Remove(this);
  }
}

void MenuItem::SetEnabled(bool enabled) {
  WinControl::SetEnabled(enabled);
  action_->setEnabled(enabled);
}

void MenuItem::SetVisible(bool visible) {
  WinControl::SetVisible(visible);
  action_->setVisible(visible);
}

void MenuItem::Click() {
  // A radio item always ends up checked, so clicking a checked one keeps it checked; other items
  // toggle. This happens before OnClick, so the handler sees the new state.
  if (auto_check_) SetChecked(radio_item_ ? true : !checked_);
  WinControl::Click();
}

QMenu* MenuItem::SubMenu() {
  if (!submenu_) {
    // Created on first use and given the item's font.
    submenu_ = new QMenu(this);
    submenu_->setFont(Font()->ToQFont());
    QObject::connect(submenu_, &QMenu::aboutToShow, this, [this] {
      // Icons are refreshed just before the menu shows, so changes to the image list appear.
      for (MenuItem* item : items_) item->RefreshIcons();
    });
  }
  return submenu_;
}

QActionGroup* MenuItem::RadioGroup(int groupIndex) {
  QActionGroup*& group = radio_groups_[groupIndex];
  if (!group) {
    group = new QActionGroup(this);
    // ExclusiveOptional allows a group with nothing checked; exclusion between checked items is
    // done by UncheckGroup.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  }
  return group;
}

bool MenuItem::Waiting() const {
  return IsLoading() || (root_of_ && root_of_->IsLoading());
}

void MenuItem::FinishWaiting() {
  // Each flag is cleared before its work runs. Rebuild comes first because it refreshes every
  // sub-item.
  if (std::exchange(rebuild_pending_, false)) Rebuild();
  if (std::exchange(refresh_pending_, false)) Refresh();
}

void MenuItem::Loaded() {
  WinControl::Loaded();
  FinishWaiting();
}

void MenuItem::Rebuild() {
  if (Waiting()) {
    rebuild_pending_ = true;
    return;
  }
  QMenu* menu = SubMenu();
  // All actions are added again in list order, so the QMenu follows items_ exactly.
  menu->clear();
  for (MenuItem* item : items_) {
    QAction* action = item->action_;
    QActionGroup* wanted = item->radio_item_ ? RadioGroup(item->group_index_) : nullptr;
    if (action->actionGroup() != wanted) {
      if (action->actionGroup()) action->actionGroup()->removeAction(action);
      if (wanted) wanted->addAction(action);
    }
    menu->addAction(action);
    item->Refresh();
  }
  // The action carries the submenu only while there are sub-items; otherwise it is a plain entry.
  action_->setMenu(items_.empty() ? nullptr : menu);
  if (Menu* owner = GetParentMenu()) owner->ItemsChanged();
}

void MenuItem::Refresh() {
  if (Waiting()) {
    refresh_pending_ = true;
    return;
  }
  action_->setSeparator(IsSeparator());
  // A separator shows its line alone, not its "-".
  action_->setText(IsSeparator() ? QString() : ToScreen(Caption()));
  // The action is checkable whenever a check mark may show.
  action_->setCheckable(checked_ || auto_check_ || radio_item_);
  action_->setChecked(checked_);
  action_->setEnabled(Enabled());
  action_->setVisible(Visible());
  action_->setShortcut(ShortCutSequence(short_cut_));
  QFont font = Font()->ToQFont();
  font.setBold(default_);
  action_->setFont(font);
  if (!Hint().empty()) action_->setStatusTip(ToScreen(Hint()));
  // A short cut works while the form the menu is placed on is active.
  if (short_cut_ != 0) {
    // The action is added to the form's widget so its short cut works without the menu being open;
    // this needs the menu to be placed on a form.
    if (Menu* menu = GetParentMenu(); menu && menu->PlacedOn()) {
      menu->PlacedOn()->Widget()->addAction(action_);
    }
  }
  RefreshIcons();
}

void MenuItem::RefreshIcons() {
  if (Waiting()) {
    refresh_pending_ = true;
    return;
  }
  Menu* menu = GetParentMenu();
  ImageList* images = menu ? menu->Images() : nullptr;
  // With no image list or a negative index, the action gets an empty icon.
  action_->setIcon(images && image_index_ >= 0 ? images->Icon(image_index_) : QIcon());
}

void MenuItem::TextChanged() {
  Refresh();
}

void MenuItem::FontChanged() {
  WinControl::FontChanged();
  if (submenu_) submenu_->setFont(Font()->ToQFont());
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// Menu

Menu::Menu(Component* owner) : QWidget(nullptr), WinControl(this, owner) {
  setFocusPolicy(Qt::NoFocus);
  // The root item has no owner component; the menu owns it through items_.
  items_.reset(new MenuItem(nullptr));
  items_->root_of_ = this;
}

Menu::~Menu() {
  // Clears the back link so that the root item can no longer reach a destroyed menu through
  // GetParentMenu.
  if (items_) items_->root_of_ = nullptr;
}

void Menu::Loaded() {
  WinControl::Loaded();
  items_->FinishWaiting();
}

void Menu::SetImages(ImageList* images) {
  // Handlers connected to the previous image list are disconnected, so its changes no longer
  // refresh this menu.
  if (images_) QObject::disconnect(images_, nullptr, this, nullptr);
  images_ = images;
  if (images) {
    QObject::connect(images, &ImageList::Changed, this, [this] {
      for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->RefreshIcons();
    });
  }
  for (int i = 0; i < items_->Count(); ++i) items_->Items(i)->RefreshIcons();
}

void Menu::SetParent(WinControl* parent) {
  placed_on_ = parent;
}

// ---------------------------------------------------------------------------------------------
// PopupMenu

PopupMenu::PopupMenu(Component* owner) : Menu(owner) {}

Control* PopupMenu::PopupComponent() const {
  // The QPointer becomes null when the widget is destroyed, so a control that is gone gives null.
  return ControlOf(popup_component_.data());
}

void PopupMenu::SetPopupComponent(Control* control) {
  popup_component_ = control ? control->Widget() : nullptr;
}

QMenu* PopupMenu::QtMenu() const {
  return Items()->SubMenu();
}

void PopupMenu::Popup(int x, int y) {
  // OnPopup runs before the menu shows, so its handler can still change the items.
  DoPopup();
  QtMenu()->popup(QPoint(x, y));
}

// ---------------------------------------------------------------------------------------------
// MainMenu

MainMenu::MainMenu(Component* owner) : Menu(owner) {}

MainMenu::~MainMenu() {
  delete bar_.data();
}

void MainMenu::SetParent(WinControl* parent) {
  Menu::SetParent(parent);
  // Placing the menu again replaces the old bar; deleting through a null QPointer does nothing.
  delete bar_.data();
  if (!parent) return;
  QWidget* form = parent->Widget();
  bar_ = new QMenuBar(form);
  new MenuBarPlacer(form, bar_);
  ItemsChanged();
  bar_->show();
}

void MainMenu::ItemsChanged() {
  if (!bar_) return;
  // The bar is refilled with the top-level entries' actions in order.
  bar_->clear();
  for (int i = 0; i < Items()->Count(); ++i) bar_->addAction(Items()->Items(i)->Action());
  QWidget* form = bar_->parentWidget();
  const int height = bar_->sizeHint().height();
  bar_->setGeometry(0, 0, form->width(), height);
  // Aligned controls fill the area below the bar.
  QMargins margins = form->contentsMargins();
  // The form's top margin becomes the bar's height, so aligned controls start below the bar.
  margins.setTop(height);
  form->setContentsMargins(margins);
}

// ---------------------------------------------------------------------------------------------

TOOLKIT_REGISTER_CLASS(MenuItem, "TMenuItem");
TOOLKIT_REGISTER_CLASS(PopupMenu, "TPopupMenu");
TOOLKIT_REGISTER_CLASS(MainMenu, "TMainMenu");

}  // namespace toolkit

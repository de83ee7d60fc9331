// List box ("TListBox"): a list of 8-bit texts always shown, one or several of them selected.
//
// Published: Items (the texts), ItemIndex (the selected item, or the focused one of a list with
// MultiSelect; -1 for none; an index outside the items gives -1), MultiSelect (False: one item at
// a time), ExtendedSelect (True: with MultiSelect, Shift and Ctrl extend the selection; False: a
// click toggles an item), Sorted (False: the items keep their order; True: they are kept in
// alphabetical order without regard to case), Style (lbStandard; lbOwnerDrawFixed and
// lbOwnerDrawVariable: the items are drawn by DrawItem, each ItemHeight high or as high as
// MeasureItem says), ItemHeight (16; for lbStandard the height of a row of the font), Columns (0:
// one column that scrolls; n: the items fill n columns across the width, top to bottom, and the
// list scrolls sideways), Color (clWindow), SelCount (read only: the selected items of a list with
// MultiSelect, -1 without), and the events
//
//   OnDrawItem (Index, Rect, State)         draws item Index of an owner-drawn list through
//                                           Canvas(); Rect is the item's rectangle in the list's
//                                           coordinates, the drawing is clipped to it, and State
//                                           holds odSelected, odFocused, odDisabled
//   OnMeasureItem (Index, var Height)       the height of item Index of an lbOwnerDrawVariable list
//
// plus the common windowed-control properties and events. The user's change of the selection (a
// click or a key) raises OnClick; setting ItemIndex, Items or the selection raises nothing, as
// with the desktop toolkit. A new list box is 121 × 97.
//
// Owner drawing: before an item is drawn the canvas holds the list's font, a solid brush of the
// list's Color (of clHighlight for a selected item, whose font then has the colour
// clHighlightText) and a black pen. Without an OnDrawItem handler an owner-drawn item is filled
// with the brush and its text written at the rectangle's left + 2, top; a focused item then gets
// the focus rectangle. The items are shown through the code page of the font's character set,
// owner drawn or not.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/Classes.h"
#include "toolkit/Control.h"

class QListWidget;
class QPainter;
class QRect;

namespace toolkit {

// What an owner-drawn item is (a set; combine with |).
using OwnerDrawState = unsigned;
inline constexpr OwnerDrawState odSelected = 1;
inline constexpr OwnerDrawState odGrayed = 2;
inline constexpr OwnerDrawState odDisabled = 4;
inline constexpr OwnerDrawState odChecked = 8;
inline constexpr OwnerDrawState odFocused = 16;

using DrawItemEvent = Event<int, const TRect&, OwnerDrawState>;
using MeasureItemEvent = Event<int, int&>;

class ListBox : public QWidget, public WinControl {
  Q_OBJECT
 public:
  enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
  Q_ENUM(TListBoxStyle)

 private:
  Q_PROPERTY(toolkit::Strings* Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
  Q_PROPERTY(bool ExtendedSelect READ ExtendedSelect WRITE SetExtendedSelect)
  Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
  Q_PROPERTY(TListBoxStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(int SelCount READ SelCount)
  Q_PROPERTY(toolkit::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(toolkit::DrawItemEvent OnDrawItem MEMBER FOnDrawItem)
  Q_PROPERTY(toolkit::MeasureItemEvent OnMeasureItem MEMBER FOnMeasureItem)

 public:
  explicit ListBox(Component* owner);
  ~ListBox() override;

  Strings* Items() const { return items_.get(); }
  // Copies the lines.
  void SetItems(Strings* items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool multi);
  bool ExtendedSelect() const { return extended_select_; }
  void SetExtendedSelect(bool extended);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle style);
  int ItemHeight() const;
  // At least 1.
  void SetItemHeight(int height);
  int Columns() const { return columns_; }
  // 0 or more.
  void SetColumns(int columns);
  int SelCount() const;

  // Whether item `index` is selected (false outside the items); setting outside them does
  // nothing, and without MultiSelect selecting an item deselects the others.
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  void ClearSelection();
  // Selects every item (only with MultiSelect).
  void SelectAll();
  void Clear() { items_->Clear(); }
  // The first item shown; setting scrolls item `index` to the top.
  int TopIndex() const;
  void SetTopIndex(int index);
  // The item at a point of the list; -1 when there is none there (with `existing`), otherwise
  // the nearest item's index, or the count of items below the last.
  int ItemAtPos(TPoint pos, bool existing) const;
  // The rectangle of item `index` in the list's coordinates (empty when it is not laid out).
  TRect ItemRect(int index) const;

  // The canvas of owner drawing (drawing reaches the screen only while DrawItem runs).
  toolkit::Canvas* Canvas() const;

 protected:
  // Draws an owner-drawn item: OnDrawItem when set, otherwise the brush and the text (see the
  // header comment).
  virtual void DrawItem(int index, const TRect& rect, OwnerDrawState state);
  // The height of an item of an lbOwnerDrawVariable list (starting at ItemHeight): OnMeasureItem.
  virtual void MeasureItem(int index, int& height);

  void Loaded() override;
  void FontChanged() override;
  void ColorChanged() override;
  void resizeEvent(QResizeEvent* event) override;

  DrawItemEvent FOnDrawItem;
  MeasureItemEvent FOnMeasureItem;

 private:
  friend class ListBoxDelegate;
  void ItemsChanged();
  // Shows the items again; `moved` gives the new row of an item selected or focused before (-1:
  // its selection goes).
  void ShowItems(const std::function<int(int)>& moved);
  void SortItems();
  void ApplySelectionMode();
  void ApplyLayout();
  void SelectionChangedByUser();
  bool OwnerDraws() const { return style_ != lbStandard; }
  // The height an item of the list takes.
  int RowHeight(int index);
  void PaintItem(QPainter& painter, const QRect& cell, int index, OwnerDrawState state);

  std::unique_ptr<Strings> items_;
  std::vector<std::string> shown_;
  QListWidget* list_ = nullptr;
  mutable std::unique_ptr<toolkit::Canvas> canvas_;
  TListBoxStyle style_ = lbStandard;
  int item_height_ = 16;
  int columns_ = 0;
  int loaded_index_ = -1;
  bool multi_select_ = false;
  bool extended_select_ = true;
  bool sorted_ = false;
  bool sorting_ = false;
  // Set while the program changes the Qt list: what Qt reports meanwhile is not the user's doing.
  int syncing_ = 0;
};

}  // namespace toolkit

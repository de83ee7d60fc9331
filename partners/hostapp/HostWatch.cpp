// HostWatch: the host's windows in words, for the desktop tests (HostWatch.h).
#include "HostWatch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace hostapp {

namespace {

// Replaces tab, newline and carriage return with blanks so each record stays on one tab-separated
// line. An empty text becomes "-" so no field disappears and the columns stay in place. UTF-8
// continuation bytes are never ASCII, so multibyte characters are left whole.
std::string OneLine(const QString& text) {
  std::string utf8 = text.toStdString();
  for (char& c : utf8) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return utf8.empty() ? "-" : utf8;
}

std::string NameOf(const QObject* object) {
  const QString name = object->objectName();
  return name.isEmpty() ? "-" : OneLine(name);
}

// The nearest widget with a name, the widget itself included: the control a piece belongs to.
const QWidget* NamedOwner(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

// The more specific widget classes are tried first. A plain-text memo is cut to 200 characters.
QString TextOf(const QWidget* widget) {
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return spin->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
    return memo->toPlainText().left(200);
  // A control made of a frame around a Qt editor or list: the text of its editor.
  for (const QObject* child : widget->children()) {
    if (auto* combo = qobject_cast<const QComboBox*>(child)) return combo->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(child)) return edit->text();
  }
  return QString();
}

// Builds the flags from letters: a for the active window, f when focus sits in this control or in
// an unnamed piece of it, c for checked, d for disabled, m for a modal window. A disabled checked
// check box, for example, gives "cd", and no flags at all gives "-".
std::string Flags(const QWidget* widget, const QWidget* focused) {
  std::string flags;
  if (widget->isWindow() && widget->isActiveWindow()) flags += 'a';
  if (focused != nullptr && NamedOwner(focused) == widget) flags += 'f';
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (button->isCheckable() && button->isChecked()) flags += 'c';
  }
  if (!widget->isEnabled()) flags += 'd';
  if (widget->isWindow() && widget->windowModality() != Qt::NonModal) flags += 'm';
  return flags.empty() ? "-" : flags;
}

// Only the top-left corner is mapped to screen coordinates; the width and height are written as
// given.
void Geometry(std::ostringstream& out, const QWidget* widget, const QRect& local) {
  const QPoint topLeft = widget->mapToGlobal(local.topLeft());
  out << topLeft.x() << '\t' << topLeft.y() << '\t' << local.width() << '\t' << local.height();
}

// Writes one Cell record per header section and per visible cell, under the name of the view's
// named owner.
void DescribeCells(std::ostringstream& out, const std::string& window,
                   const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (model == nullptr) return;
  const QWidget* owner = NamedOwner(view);
  const std::string name = owner != nullptr ? NameOf(owner) : "-";
  const QRect area = view->viewport()->rect();
  const QWidget* viewport = view->viewport();
  if (auto* table = qobject_cast<const QTableView*>(view)) {
    const QHeaderView* header = table->horizontalHeader();
    if (header != nullptr && header->isVisible()) {
      for (int col = 0; col < model->columnCount(); ++col) {
        // Header sections get row -1 and are placed in the header viewport's coordinates, so
        // scrolled-away columns get positions outside the header.
        const QRect rect(header->sectionViewportPosition(col), 0, header->sectionSize(col),
                         header->height());
        out << "Cell\t" << window << '\t' << name << "\t-1\t" << col << '\t';
        Geometry(out, header->viewport(), rect);
        out << "\t-\t" << OneLine(model->headerData(col, Qt::Horizontal).toString()) << '\n';
      }
    }
  }
  // At most 500 rows are looked at, which bounds the cost of each poll.
  const int rows = std::min(model->rowCount(view->rootIndex()), 500);
  const QModelIndex current = view->currentIndex();
  const QItemSelectionModel* selection = view->selectionModel();
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < model->columnCount(view->rootIndex()); ++col) {
      const QModelIndex index = model->index(row, col, view->rootIndex());
      const QRect rect = view->visualRect(index);
      // Cells that have no rectangle or lie outside the viewport are skipped. The remaining cells
      // are clipped to the visible area before they are written.
      if (!rect.isValid() || !rect.intersects(area)) continue;
      out << "Cell\t" << window << '\t' << name << '\t' << row << '\t' << col << '\t';
      Geometry(out, viewport, rect.intersected(area));
      std::string flags;
      // c marks every cell of the current row, not only the current cell.
      if (current.isValid() && current.row() == row) flags += 'c';
      if (selection != nullptr && selection->isSelected(index)) flags += 's';
      out << '\t' << (flags.empty() ? "-" : flags) << '\t'
          << OneLine(index.data(Qt::DisplayRole).toString()) << '\n';
    }
  }
}

// Writes one Window record, then one Item per action if the window is a menu, then records for its
// visible descendants.
void DescribeWindow(std::ostringstream& out, const QWidget* top, const QWidget* focused) {
  const std::string window = NameOf(top);
  out << "Window\t" << window << '\t' << top->metaObject()->className() << '\t';
  Geometry(out, top, top->rect());
  out << '\t' << Flags(top, focused) << '\t' << OneLine(top->windowTitle()) << '\n';
  if (auto* menu = qobject_cast<const QMenu*>(top)) {
    int index = 0;
    for (const QAction* action : menu->actions()) {
      out << "Item\t" << window << '\t' << window << '\t' << index++ << '\t';
      Geometry(out, menu, menu->actionGeometry(const_cast<QAction*>(action)));
      std::string flags = action->isChecked() ? "c" : "";
      if (!action->isEnabled()) flags += 'd';
      out << '\t' << (flags.empty() ? "-" : flags) << '\t' << OneLine(action->text()) << '\n';
    }
  }
  // findChildren searches the whole subtree, and isVisible is false when any ancestor is hidden,
  // so hidden pages drop out.
  for (const QWidget* widget : top->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
      const QWidget* owner = NamedOwner(tabs);
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        out << "Tab\t" << window << '\t' << (owner != nullptr ? NameOf(owner) : "-") << '\t' << i
            << '\t';
        Geometry(out, tabs, tabs->tabRect(i));
        std::string flags = i == tabs->currentIndex() ? "c" : "";
        if (!tabs->isTabEnabled(i)) flags += 'd';
        out << '\t' << (flags.empty() ? "-" : flags) << '\t' << OneLine(tabs->tabText(i))
            << '\n';
      }
      // A tab bar is described only by its Tab records and never by a Widget record.
      continue;
    }
    // An item view writes its cells and then may also get a Widget record if it is named.
    if (auto* view = qobject_cast<const QAbstractItemView*>(widget)) DescribeCells(out, window, view);
    const bool named = !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
    const bool piece = qobject_cast<const QLabel*>(widget) != nullptr ||
                       qobject_cast<const QAbstractButton*>(widget) != nullptr;
    // Unnamed widgets are skipped, except labels and buttons, which are kept so captions and
    // unnamed buttons still show.
    if (!named && !piece) continue;
    out << "Widget\t" << window << '\t' << (named ? NameOf(widget) : "-") << '\t'
        << widget->metaObject()->className() << '\t';
    Geometry(out, widget, widget->rect());
    out << '\t' << Flags(widget, focused) << '\t' << OneLine(TextOf(widget)) << '\n';
  }
}

// Polls every 100 ms on the thread whose event loop runs the timer, so it only writes while the
// host processes messages.
class TWatch : public QObject {
 public:
  explicit TWatch(std::string file) : file_(std::move(file)) {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Write(); });
    timer_.start();
  }

 private:
  void Write() {
    const std::string text = DescribeWindows();
    // The file is rewritten only when the description has changed since the last write.
    if (text == last_) return;
    last_ = text;
    // The description is written to a .part file and then renamed over the target, so a reader
    // never finds a half-written description under the real name.
    const std::string partial = file_ + ".part";
    {
      std::ofstream out(partial, std::ios::trunc | std::ios::binary);
      out << text;
      if (!out) return;
    }
    std::rename(partial.c_str(), file_.c_str());
  }

  std::string file_;
  std::string last_;
  QTimer timer_;
};

}  // namespace

// Describes each visible top-level window, then adds a Focus record (the focused window and its
// owning control) and a Modal record when a modal widget is active.
std::string DescribeWindows() {
  std::ostringstream out;
  const QWidget* focused = QApplication::focusWidget();
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) DescribeWindow(out, top, focused);
  }
  if (focused != nullptr) {
    const QWidget* owner = NamedOwner(focused);
    out << "Focus\t" << NameOf(focused->window()) << '\t'
        << (owner != nullptr ? NameOf(owner) : "-") << '\n';
  }
  if (const QWidget* modal = QApplication::activeModalWidget()) {
    out << "Modal\t" << NameOf(modal) << '\n';
  }
  return out.str();
}

THostWatch::THostWatch() {
  // Polling starts only when QZLB27_HOST_WATCH names a file; otherwise no timer exists at all.
  const char* file = std::getenv("QZLB27_HOST_WATCH");
  if (file != nullptr && *file != '\0') watch_ = std::make_unique<TWatch>(file);
}

// The destructor is defined here, where TWatch is a complete type, so the unique_ptr can destroy
// it.
THostWatch::~THostWatch() = default;

}  // namespace hostapp

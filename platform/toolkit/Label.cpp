#include "toolkit/Label.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>

namespace toolkit {
namespace {

// The sizes of the captions sized so far, by font, screen density and text. Every window of a
// class sizes the same captions again, and shaping a text and finding the font's metrics are the
// dearest part of sizing a label. The sizes are forgotten when the fonts of the system change,
// and all of them when they grow many.
struct CaptionKey {
  QFont font;
  int dpi;
  QString text;
  bool operator==(const CaptionKey& other) const {
    return dpi == other.dpi && text == other.text && font == other.font;
  }
};
size_t qHash(const CaptionKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.font, key.dpi, key.text);
}

QSize CaptionSize(const QWidget* widget, const QString& text) {
  static QHash<CaptionKey, QSize> sizes = [] {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, [] { sizes.clear(); });
    }
    return QHash<CaptionKey, QSize>();
  }();
  CaptionKey key{widget->font(), widget->logicalDpiY(), text};
  if (const auto it = sizes.constFind(key); it != sizes.constEnd()) return it.value();
  const QFontMetrics metrics(key.font);
  const QSize size(text.isEmpty() ? 0 : metrics.horizontalAdvance(text), metrics.height());
  if (sizes.size() >= 4096) sizes.clear();
  sizes.insert(std::move(key), size);
  return size;
}

// The caption as shown: single "&" marks disappear, "&&" shows one "&".
QString WithoutAccelerators(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

}  // namespace

Label::Label(Component* owner) : QLabel(BornParentWidget()), Control(this, owner) {
  setFocusPolicy(Qt::NoFocus);
  SetBounds(0, 0, 65, 13);
  ApplyAlignment();
  ColorChanged();
}

void Label::SetColor(TColor color) {
  parent_color_ = false;
  // A new colour is shown by Control::SetColor; the same one is shown again, now as the label's
  // own rather than its parent's.
  if (color != Color()) {
    Control::SetColor(color);
  } else {
    ColorChanged();
  }
}

void Label::Loaded() {
  AdjustBounds();
}

void Label::SetParentColor(bool parentColor) {
  parent_color_ = parentColor;
  ColorChanged();
}

void Label::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ColorChanged();
}

void Label::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  ApplyAlignment();
}

void Label::SetLayout(TTextLayout layout) {
  layout_ = layout;
  ApplyAlignment();
}

void Label::SetAutoSize(bool autoSize) {
  auto_size_ = autoSize;
  AdjustBounds();
}

void Label::SetWordWrap(bool wordWrap) {
  word_wrap_ = wordWrap;
  setWordWrap(wordWrap);
  AdjustBounds();
}

void Label::SetFocusControl(WinControl* control) {
  focus_control_ = control;
  TextChanged();
}

void Label::ApplyAlignment() {
  Qt::Alignment flags;
  switch (alignment_) {
    case taLeftJustify:
      flags = Qt::AlignLeft;
      break;
    case taRightJustify:
      flags = Qt::AlignRight;
      break;
    case taCenter:
      flags = Qt::AlignHCenter;
      break;
  }
  switch (layout_) {
    case tlTop:
      flags |= Qt::AlignTop;
      break;
    case tlCenter:
      flags |= Qt::AlignVCenter;
      break;
    case tlBottom:
      flags |= Qt::AlignBottom;
      break;
  }
  setAlignment(flags);
}

void Label::TextChanged() {
  const QString text = ToScreen(Caption());
  if (WinControl* control = FocusControl()) {
    // With a focus control the accelerator letter is a real shortcut to that control.
    setText(text);
    setBuddy(control->Widget());
  } else {
    setBuddy(nullptr);
    setText(WithoutAccelerators(text));
  }
  AdjustBounds();
}

void Label::FontChanged() {
  Control::FontChanged();
  AdjustBounds();
}

void Label::ColorChanged() {
  if (parent_color_ || transparent_) {
    FollowParentColour();
    setAutoFillBackground(false);
  } else {
    Control::ColorChanged();
  }
}

void Label::AdjustBounds() {
  if (!auto_size_ || IsLoading()) return;
  const QString shown = WithoutAccelerators(ToScreen(Caption()));
  if (word_wrap_) {
    const QFontMetrics metrics(font());
    const QRect r = metrics.boundingRect(QRect(0, 0, Width(), 10000), Qt::TextWordWrap, shown);
    SetBounds(Left(), Top(), Width(), r.height());
  } else {
    const QSize size = CaptionSize(this, shown);
    SetBounds(Left(), Top(), size.width(), size.height());
  }
}

TOOLKIT_REGISTER_CLASS(Label, "TLabel");

}  // namespace toolkit

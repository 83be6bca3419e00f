// Small builders for the controls of the two viewers: a named button or label
// with its hint, and a label's text colour.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>

namespace lintrova::ui {

inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setAutoDefault(false);
  return b;
}

inline QLabel* Label(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString()) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) l->setToolTip(hint);
  return l;
}

inline void SetTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace lintrova::ui

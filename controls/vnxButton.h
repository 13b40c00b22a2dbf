#pragma once
// The suite's push button and label: plain controls that carry a help context
// and take part in the context-menu convention (help-only menu by default).
#include <QLabel>
#include <QPushButton>

class TvnxButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
public:
    explicit TvnxButton(QWidget* parent = nullptr) : QPushButton(parent) { resize(75, 22); }
    explicit TvnxButton(const QString& text, QWidget* parent = nullptr) : TvnxButton(parent) { setText(text); }

    bool PopupMenuStd = true;
    bool PopupMenuCtx = true;
    int HelpContext = 0;
};

class TvnxLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
public:
    explicit TvnxLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    explicit TvnxLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

    bool PopupMenuStd = true;
    bool PopupMenuCtx = true;
    int HelpContext = 0;
};


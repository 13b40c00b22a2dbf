#pragma once
// Placed once on a dialog: Enter on anything but a push button moves the focus
// to the next control, as Tab does; on a push button it presses the button.
// Invisible and disabled at run time.
#include <QToolButton>

class TvnxEnterAsTab : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool EnterAsTab MEMBER EnterAsTab)
public:
    explicit TvnxEnterAsTab(QWidget* parent);

    bool EnterAsTab = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};


#pragma once
// A group of controls designed once and placed on several windows. On a
// dialog template a frame never takes the focus itself through Tab; the
// controls inside it do.
#include <QFrame>

class TvnxFrame : public QFrame {
    Q_OBJECT
public:
    explicit TvnxFrame(QWidget* parent = nullptr) : QFrame(parent) {}
};

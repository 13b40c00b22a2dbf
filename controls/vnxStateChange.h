#pragma once
// Tells its owner when the dataset behind a data source changes state
// (browse, edit, insert): edit and insert first, then the general notice.
#include "vnxDataSource.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TvnxStateChange : public QObject {
    Q_OBJECT
public:
    using TNotify = std::function<void(QObject* Sender)>;

    explicit TvnxStateChange(QObject* owner = nullptr) : QObject(owner) {}

    TvnxDataSource* DataSource() const { return FDataSource; }
    void setDataSource(TvnxDataSource* dataSource) { FDataSource = dataSource; }
    // Starts listening to the data source set at this moment.
    void Loaded();

    TNotify OnStateChange;
    TNotify OnDetectaEdit;
    TNotify OnDetectaInsert;

protected:
    virtual void DetectaEdit();
    virtual void DetectaInsert();
    virtual void StateChange();

private:
    void EstadoCambiado();

    QPointer<TvnxDataSource> FDataSource;
    QMetaObject::Connection FStateChangeDataLink;
};

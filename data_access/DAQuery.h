#pragma once
// A dataset for one-off statements: never reads column defaults; ExecQuery
// runs any statement and opens a select on its first row.
#include "DADataset.h"

class TvnxDAQuery : public TvnxDADataset {
    Q_OBJECT
public:
    explicit TvnxDAQuery(QObject* parent = nullptr);

    void ExecQuery();
    void ExecProc() { ExecQuery(); }
    // Whether the result set is open; reading it opens nothing. (Open the
    // select with ExecQuery, or through the TvnxDADataset interface.)
    bool Open() const { return Active(); }
};

#pragma once
// Tables built in a test, handed to the Access import as an Access file's
// tables would come: the import's one copy path without an Access file.
#include "shell/db/AccessImport.h"

#include <utility>

class TableSource : public accessdb::Source {
public:
    struct Data {
        accessdb::Table table;
        QList<accessdb::Row> rows;
    };
    explicit TableSource(QList<Data> tables) : m_tables(std::move(tables)) {}

    // Rows of the table at index from row `row` on cannot be read.
    void FailAt(int table, int row)
    {
        m_nFailTable = table;
        m_nFailRow = row;
    }

    bool NextTable(accessdb::Table* table) override
    {
        if (++m_nTable >= m_tables.size())
            return false;
        *table = m_tables[m_nTable].table;
        m_nRow = 0;
        return true;
    }
    bool NextRow(accessdb::Row* row) override
    {
        if (m_nTable == m_nFailTable && m_nRow == m_nFailRow) {
            m_strError = QStringLiteral("row %1 cannot be read").arg(m_nRow);
            return false;
        }
        if (m_nTable < 0 || m_nTable >= m_tables.size() || m_nRow >= m_tables[m_nTable].rows.size())
            return false;
        *row = m_tables[m_nTable].rows[m_nRow++];
        return true;
    }
    QString Error() const override { return m_strError; }
    QString FailedTable() const override
    {
        return m_strError.isEmpty() ? QString() : m_tables[m_nTable].table.name;
    }

private:
    QList<Data> m_tables;
    qsizetype m_nTable = -1;
    qsizetype m_nRow = 0;
    qsizetype m_nFailTable = -1;
    qsizetype m_nFailRow = -1;
    QString m_strError;
};

#include "tuning/DriveWrites.h"

#include <QStringList>

QString DriveWritesText(const DriveWrites& writes)
{
    QStringList items;
    for (const DriveWrite& w : writes) {
        const QString address = QString::number(w.address, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        items << QStringLiteral("0x%1 = %2").arg(address).arg(w.value);
    }
    return items.join(QStringLiteral(", "));
}

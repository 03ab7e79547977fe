#include "tuning/DriveWrites.h"

#include "shell/core/DriveIo.h"

#include <QStringList>

namespace {

qint64 MeantValue(const DriveWrite& w)
{
    switch (w.kind) {
    case DriveWrite::Kind::Signed16: return CDriveIo::SignExtend16(w.value);
    case DriveWrite::Kind::Pair: return static_cast<int32_t>(w.value);
    case DriveWrite::Kind::Unsigned16: break;
    }
    return w.value;
}

}  // namespace

QString DriveWritesText(const DriveWrites& writes)
{
    QStringList items;
    for (const DriveWrite& w : writes) {
        const QString address = QString::number(w.address, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        items << QStringLiteral("0x%1 = %2").arg(address).arg(MeantValue(w));
    }
    return items.join(QStringLiteral(", "));
}

#include "ecam/CamPointTable.h"

#include "shell/core/TextNumber.h"

namespace campoints {

QString LinearText()
{
    return QStringLiteral("Linear");
}

QString PolyText()
{
    return QStringLiteral("Poly");
}

QString CellText(const CamKeyPoint& point, int column)
{
    switch (column) {
    case kMaster: return QString::asprintf("%.3f", point.x);
    case kSlave: return QString::asprintf("%.3f", point.y);
    case kVelocity: return QString::asprintf("%.2f", point.slope);
    case kType: return point.type != kCamLinear ? PolyText() : LinearText();
    default: return QString();
    }
}

bool IsEditable(int row, int column, int rowCount)
{
    if (row < 0 || row >= rowCount || column < 0 || column >= kColumnCount)
        return false;
    if (row == 0 && (column == kMaster || column == kSlave))
        return false;
    if (row == rowCount - 1 && (column == kMaster || column == kType))
        return false;
    return true;
}

Commit CommitCell(CCamCurve& cam, int row, int column, const QString& text)
{
    const std::vector<CamKeyPoint> points = cam.Points();
    const int count = int(points.size());
    if (!IsEditable(row, column, count))
        return Commit::NoEditor;
    const CamKeyPoint& p = points[size_t(row)];
    switch (column) {
    case kMaster: {
        const double x = textnum::AtoF(text);
        if (!(points[size_t(row - 1)].x < x && x < points[size_t(row + 1)].x))
            return Commit::Refused;
        cam.MovePoint(p.x, x, p.y);
        break;
    }
    case kSlave: cam.MovePoint(p.x, p.x, textnum::AtoF(text)); break;
    case kVelocity: cam.SetSlope(p.x, textnum::AtoF(text)); break;
    case kType: cam.SetType(p.x, text == LinearText() ? kCamLinear : kCamQuintic); break;
    default: return Commit::NoEditor;
    }
    return Commit::Applied;
}

}  // namespace campoints

#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QMetaType>

class CDriveIo;

// The drive transfers of the shear windows: a list of parameter records read
// or written one after the other, each with the user's ten tries, stopping at
// the first that fails (the records before it are done, the later ones not).
// Run on a worker with a CDriveIo that carries the worker's stop check.
namespace shearparams {

// How each record reaches the drive.
enum class Access {
    ByWidth,         // width 16 one register, 32 a pair in the drive's word order, other widths fail unsent
    SingleRegister,  // the one register at the record's address, whatever its width
};

struct Outcome {
    enum Kind {
        Done,
        ReadFailed,   // `index` could not be read
        WriteFailed,  // `index` could not be written; `error` is the link's code of the last try
        OutOfRange,   // `index` holds a value outside its limits: not written, nor those after it
        Stopped,      // the owner stopped the worker
    };
    Kind kind = Done;
    int index = -1;
    unsigned long error = 0;
    QList<int> values;  // reads: the raw values of the records read, in order (16 bits not sign-extended)

    bool Ok() const { return kind == Done; }
};

Outcome Read(CDriveIo& io, const QList<CParamRecord>& records, Access access);
// Each record's m_nCurValue; with checkRange, a value outside m_nMin..m_nMax
// ends the writes before that record.
Outcome Write(CDriveIo& io, const QList<CParamRecord>& records, Access access, bool checkRange);

}  // namespace shearparams

Q_DECLARE_METATYPE(shearparams::Outcome)

#pragma once
#include "platform/SafeSave.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QWidget;

// Chart pictures are saved as uncompressed Windows .bmp files:
//
//     QImage picture(size(), QImage::Format_RGB32);
//     ... paint the chart into it ...
//     if (auto header = BitmapToDib(this, picture))
//         SaveBitmapToFile(this, path, header.get(), picture);
//
// The file is the 14-byte file header, the 40-byte information header, its
// colour table (biClrUsed entries of blue, green, red, 0) and the pixel rows,
// bottom row first, each padded with zeros to a multiple of 4 bytes. Every
// number is little-endian.

// The information header and its colour table, as they go into the file.
struct DibHeader {
    static constexpr quint32 kInfoSize = 40;  // size of the information header proper

    quint32 biSize = kInfoSize;
    qint32 biWidth = 0;
    qint32 biHeight = 0;        // positive: rows are stored bottom-up
    quint16 biPlanes = 1;
    quint16 biBitCount = 0;     // 1, 4, 8, 16, 24 or 32
    quint32 biCompression = 0;  // 0: uncompressed RGB
    quint32 biSizeImage = 0;    // bytes of padded pixel rows
    qint32 biXPelsPerMeter = 0;
    qint32 biYPelsPerMeter = 0;
    quint32 biClrUsed = 0;      // colour-table entries: 2^bits below 24 bits, else 0
    quint32 biClrImportant = 0;
    std::vector<QRgb> colours;  // biClrUsed entries (alpha ignored), zero until the pixels are fetched

    // The information header followed by the colour table: 40 + 4 x biClrUsed bytes.
    QByteArray Bytes() const;
};

// What went wrong while saving; each failure has its own fixed message.
enum class DibError { None, Memory, ColourTable, Open, FileHeader, Info, Bits, Close };

// The fixed English message of a failure; empty for DibError::None.
QString DibErrorText(DibError error);
// The message of a bitmap that cannot be described.
QString DibFormatErrorText();

// Rounds planes x bits per pixel up to a bit count a .bmp can hold:
// 1 stays 1, 2..4 give 4, 5..8 give 8, 9..16 give 16, 17..24 give 24, more give 32.
int DibBitCount(int planesTimesBits);
// Bytes of one pixel row at bitCount bits, padded to a multiple of 4.
qint64 DibRowBytes(qint64 width, int bitCount);

// The header for a bitmap (no message). Returns nullptr for a null image or
// one whose pixel data would not fit the header's 32-bit size field.
std::unique_ptr<DibHeader> MakeDibHeader(const QImage& bitmap);

// Describes bitmap for a .bmp file: header fields filled, colour table zeroed.
// Failure shows "Unable to retrieve colour format, width and height of bitmap"
// (error icon, empty caption) on owner and returns nullptr. The caller keeps
// the header.
std::unique_ptr<DibHeader> BitmapToDib(QWidget* owner, const QImage& bitmap);

// The pixels of bitmap in the header's format: biSizeImage bytes of padded
// rows, bottom row first; fills the header's colour table for 1, 4 and 8 bits
// (left zero for 16 and 32, as the uncompressed forms use none). Returns
// DibError::Memory when the buffer cannot be had, DibError::ColourTable when
// the header does not describe this bitmap or the conversion fails.
DibError GetDibBits(const QImage& bitmap, DibHeader& header, QByteArray* bits);

// The 14-byte file header for header: "BM", the file size, two zero words and
// the offset of the pixel rows.
QByteArray DibFileHeader(const DibHeader& header);

// Writes the file header, the information header with its colour table and
// bits to out. Returns the step that failed (FileHeader, Info or Bits), or
// DibError::None.
DibError WriteDib(QIODevice& out, const DibHeader& header, const QByteArray& bits);

// Fetches the pixels and writes the whole file at path, replacing an existing
// one only when everything was written (a failure leaves the old file or no
// file). Returns the step that failed, or DibError::None; *failure says why
// the disk or the folder refused the file (Open or Close). No message.
DibError SaveDibFile(const QString& path, DibHeader& header, const QImage& bitmap,
                     safesave::Failure* failure = nullptr);

// SaveDibFile with each failure shown on owner (error icon, empty caption);
// a refusal of the disk or the folder in words that name the file.
// A null header shows the colour-table failure and writes nothing.
void SaveBitmapToFile(QWidget* owner, const QString& path, DibHeader* header, const QImage& bitmap);

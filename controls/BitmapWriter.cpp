/*
 * Turns a QImage into an uncompressed .bmp file in steps. MakeDibHeader sizes the header from the
 * image. GetDibBits converts the pixels into padded bottom-up rows and fills the colour table.
 * DibFileHeader and DibHeader::Bytes serialise the two headers little-endian, and WriteDib puts
 * all three parts on a device. SaveDibFile runs GetDibBits and WriteDib over a file that is
 * committed only after the writes, and SaveBitmapToFile adds an error message box. The DibHeader
 * is shared state: GetDibBits requires its width, height and size to match the image and
 * overwrites its colour table, so it must come from MakeDibHeader or BitmapToDib for the same
 * image.
 */
#include "controls/BitmapWriter.h"

#include "platform/UserPrompt.h"
#include "shell/core/UserFile.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kFileHeaderSize = 14;   // "BM", file size, two reserved words, pixel offset
constexpr int kColourEntrySize = 4;   // blue, green, red, reserved

void PutLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void PutLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Four bytes per entry: an 8-bit header with 256 entries gives 1024 bytes, which DibFileHeader
// adds to the pixel offset.
quint32 ColourTableBytes(const DibHeader& header)
{
    return kColourEntrySize * header.biClrUsed;
}

// The image in the pixel format of bitCount bits; a null image when Qt cannot
// convert it. Palette formats come back as Indexed8 or Mono with their table.
QImage ConvertForBitCount(const QImage& bitmap, int bitCount)
{
    // Each case yields a format whose scan-line bytes CopyRow can copy or reorder directly; any
    // other count gives a null image, which GetDibBits reports as DibError::ColourTable.
    switch (bitCount) {
    case 32: return bitmap.convertToFormat(QImage::Format_RGB32);
    case 24: return bitmap.convertToFormat(QImage::Format_BGR888);
    case 16: return bitmap.convertToFormat(QImage::Format_RGB555);  // uncompressed 16 bits is 5-5-5
    case 8:
        if (bitmap.format() == QImage::Format_Indexed8)
            return bitmap;
        // Grayscale8 and Indexed8 both hold one byte per pixel, so the grey bytes are read as
        // indices; copy() detaches the result from bitmap's buffer, which the wrapping image only
        // borrows.
        if (bitmap.format() == QImage::Format_Grayscale8) {
            // A grey value is its own index into a grey ramp: no quantising.
            QImage indexed = QImage(bitmap.constBits(), bitmap.width(), bitmap.height(), bitmap.bytesPerLine(),
                                    QImage::Format_Indexed8).copy();
            // Entry g is qRgb(g, g, g), so each copied byte keeps its grey value as an index.
            QList<QRgb> ramp(256);
            for (int grey = 0; grey < 256; ++grey)
                ramp[grey] = qRgb(grey, grey, grey);
            indexed.setColorTable(ramp);
            return indexed;
        }
        // Other formats are quantised by Qt, which also supplies the colour table.
        return bitmap.convertToFormat(QImage::Format_Indexed8);
    case 1: return bitmap.convertToFormat(QImage::Format_Mono);
    default: return QImage();
    }
}

// Copies one converted scan line into a file row of rowBytes bytes.
void CopyRow(const QImage& image, int line, int bitCount, char* row)
{
    const uchar* source = image.constScanLine(line);
    const int width = image.width();
    switch (bitCount) {
    case 32:
        for (int x = 0; x < width; ++x) {
            // Format_RGB32 holds each pixel as a 32-bit 0xffRRGGBB word, so the channels are
            // pulled out and written blue first, as the file expects.
            const QRgb pixel = reinterpret_cast<const QRgb*>(source)[x];
            row[4 * x + 0] = char(qBlue(pixel));
            row[4 * x + 1] = char(qGreen(pixel));
            row[4 * x + 2] = char(qRed(pixel));
            row[4 * x + 3] = 0;  // reserved, as a screen bitmap gives it
        }
        break;
    case 24:  // BGR888 is already blue, green, red in memory
    case 8:
        // Only width x bytes-per-pixel bytes are copied, and the row padding stays as the zeroed
        // buffer left it: for width 10 at 24 bits that is 30 of the 32 row bytes.
        std::memcpy(row, source, size_t(width) * size_t(bitCount / 8));
        break;
    case 16:  // RGB555 is a little-endian 16-bit word per pixel
        for (int x = 0; x < width; ++x)
            qToLittleEndian(reinterpret_cast<const quint16*>(source)[x], row + 2 * x);
        break;
    case 1: {
        // Format_Mono puts the leftmost pixel in the most significant bit, the order the file
        // uses, so whole bytes copy as they are.
        const int fullBytes = width / 8;
        std::memcpy(row, source, size_t(fullBytes));
        // Width 10: one full byte, then rest 2 keeps the top two bits of the second byte (0xFF <<
        // 6 masks to 0xC0) and clears the six bits past the image edge.
        if (const int rest = width % 8)  // the unused low bits of the last byte stay 0
            row[fullBytes] = char(source[fullBytes] & (0xFF << (8 - rest)));
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Serialises the fields in file order; nine 32-bit and two 16-bit fields add up to the 40 bytes of
// kInfoSize.
QByteArray DibHeader::Bytes() const
{
    QByteArray out;
    out.reserve(int(kInfoSize + kColourEntrySize * colours.size()));
    PutLe32(out, biSize);
    PutLe32(out, quint32(biWidth));
    PutLe32(out, quint32(biHeight));
    PutLe16(out, biPlanes);
    PutLe16(out, biBitCount);
    PutLe32(out, biCompression);
    PutLe32(out, biSizeImage);
    PutLe32(out, quint32(biXPelsPerMeter));
    PutLe32(out, quint32(biYPelsPerMeter));
    PutLe32(out, biClrUsed);
    PutLe32(out, biClrImportant);
    // Exactly biClrUsed entries are written whatever the vector holds: missing ones are written as
    // black and extra ones are dropped, so the table always matches the pixel offset DibFileHeader
    // computes.
    for (quint32 i = 0; i < biClrUsed; ++i) {
        const QRgb colour = i < colours.size() ? colours[i] : 0;
        const char entry[kColourEntrySize] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), 0};
        out.append(entry, kColourEntrySize);
    }
    return out;
}

QString DibErrorText(DibError error)
{
    switch (error) {
    case DibError::None: return QString();
    case DibError::Memory: return QStringLiteral("Unable to allocate memory for saving bitmap");
    case DibError::ColourTable: return QStringLiteral("Unable to retrieve colour table when saving bitmap");
    case DibError::Open: return QStringLiteral("Unable to open the file when saving bitmap");
    case DibError::FileHeader: return QStringLiteral("Unable to write file header when saving bitmap");
    case DibError::Info: return QStringLiteral("Unable to write bitmap info");
    case DibError::Bits: return QStringLiteral("Unable to write colour indices when saving bitmap");
    case DibError::Close: return QStringLiteral("Unable to close file handle when saving bitmap");
    }
    return QString();
}

QString DibFormatErrorText()
{
    return QStringLiteral("Unable to retrieve colour format, width and height of bitmap");
}

int DibBitCount(int planesTimesBits)
{
    if (planesTimesBits <= 1)
        return 1;
    if (planesTimesBits <= 4)
        return 4;
    if (planesTimesBits <= 8)
        return 8;
    if (planesTimesBits <= 16)
        return 16;
    if (planesTimesBits <= 24)
        return 24;
    return 32;
}

qint64 DibRowBytes(qint64 width, int bitCount)
{
    // Bits are rounded up to a multiple of 32, then turned into bytes: width 10 at 24 bits is 240
    // bits, (240 + 31) & ~31 = 256, so 32 bytes per row.
    return ((width * bitCount + 31) & ~qint64(31)) / 8;
}

std::unique_ptr<DibHeader> MakeDibHeader(const QImage& bitmap)
{
    // A depth of 0 or less cannot be given a bit count.
    if (bitmap.isNull() || bitmap.depth() <= 0)
        return nullptr;
    const int planes = 1;  // an image has a single plane
    const int bits = DibBitCount(planes * bitmap.depth());
    // Computed in 64 bits so the check below catches sizes the 32-bit biSizeImage field cannot
    // hold; a 100 x 50 image at 32 bits gives 400 x 50 = 20000 bytes.
    const qint64 imageBytes = DibRowBytes(bitmap.width(), bits) * bitmap.height();
    if (imageBytes > std::numeric_limits<quint32>::max())
        return nullptr;

    auto header = std::make_unique<DibHeader>();
    header->biWidth = bitmap.width();
    header->biHeight = bitmap.height();
    header->biPlanes = planes;
    // The rounded count: a 64-bit image is written at 32 bits, so the header's
    // bit count always matches its image size.
    header->biBitCount = quint16(bits);
    header->biSizeImage = quint32(imageBytes);
    // For 1 and 8 bits this gives 2 and 256 entries; 24 and 32 bits get none. The colour vector is
    // zeroed to the same length and filled later by GetDibBits.
    header->biClrUsed = bits < 24 ? (1u << bits) : 0;
    header->colours.assign(header->biClrUsed, 0);
    return header;
}

std::unique_ptr<DibHeader> BitmapToDib(QWidget* owner, const QImage& bitmap)
{
    auto header = MakeDibHeader(bitmap);
    if (!header)
        prompt::MessageBox(DibFormatErrorText(), QString(), prompt::MB_OK | prompt::MB_ICONERROR, owner);
    return header;
}

DibError GetDibBits(const QImage& bitmap, DibHeader& header, QByteArray* bits)
{
    const int bitCount = header.biBitCount;
    // The buffer size and the row loop below both come from the header, so a header that does not
    // describe this very image is refused before anything is allocated.
    if (bitmap.isNull() || header.biWidth != bitmap.width() || header.biHeight != bitmap.height()
        || header.biSizeImage != DibRowBytes(header.biWidth, bitCount) * header.biHeight)
        return DibError::ColourTable;

    try {
        *bits = QByteArray(qsizetype(header.biSizeImage), '\0');
        header.colours.assign(header.biClrUsed, 0);
    } catch (const std::bad_alloc&) {
        return DibError::Memory;
    }

    const QImage converted = ConvertForBitCount(bitmap, bitCount);
    // A conversion that changed the size would make the rows disagree with biSizeImage.
    if (converted.isNull() || converted.size() != bitmap.size())
        return DibError::ColourTable;
    if (bitCount <= 8) {
        const QList<QRgb> table = converted.colorTable();
        // The alpha byte is masked off; a shorter Qt table, as a quantised image may have, leaves
        // the remaining entries zero.
        for (qsizetype i = 0; i < table.size() && size_t(i) < header.colours.size(); ++i)
            header.colours[size_t(i)] = table[i] & 0xFFFFFF;
    }

    const qint64 rowBytes = DibRowBytes(header.biWidth, bitCount);
    char* out = bits->data();
    // Each file row starts at line x rowBytes, the padded stride, not at the image's own
    // bytesPerLine.
    for (int line = 0; line < header.biHeight; ++line) {
        // Bottom-up: the file's first row is the picture's last line.
        CopyRow(converted, header.biHeight - 1 - line, bitCount, out + line * rowBytes);
    }
    return DibError::None;
}

QByteArray DibFileHeader(const DibHeader& header)
{
    // The pixel rows follow both headers and the colour table: 14 + 40 = 54 for 24 or 32 bits, 14
    // + 40 + 1024 = 1078 for 8 bits. The file size adds biSizeImage.
    const quint32 offBits = kFileHeaderSize + header.biSize + ColourTableBytes(header);
    QByteArray out;
    out.append("BM", 2);
    PutLe32(out, offBits + header.biSizeImage);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe32(out, offBits);
    return out;
}

DibError WriteDib(QIODevice& out, const DibHeader& header, const QByteArray& bits)
{
    const QByteArray fileHeader = DibFileHeader(header);
    // Each part is checked against its full size, so a short write is reported as the step it
    // happened in and later parts are not written.
    if (out.write(fileHeader) != fileHeader.size())
        return DibError::FileHeader;
    const QByteArray info = header.Bytes();
    if (out.write(info) != info.size())
        return DibError::Info;
    if (out.write(bits) != bits.size())
        return DibError::Bits;
    return DibError::None;
}

DibError SaveDibFile(const QString& path, DibHeader& header, const QImage& bitmap, safesave::Failure* failure)
{
    QByteArray bits;
    // Pixels are fetched before the file is opened, so a conversion or memory failure leaves the
    // disk untouched.
    if (const DibError error = GetDibBits(bitmap, header, &bits); error != DibError::None)
        return error;

    // Written beside the old file and put in its place only when whole.
    safesave::CSafeFile file(path);
    if (!file.Open()) {
        if (failure)
            *failure = file.Failed();
        return DibError::Open;
    }
    const DibError error = WriteDib(file, header, bits);
    // Commit is called in every case and is told whether all writes succeeded; by the header's
    // contract, only a complete file replaces the old one.
    const bool saved = file.Commit(error == DibError::None);
    if (failure)
        *failure = file.Failed();
    // A write error wins over a commit failure; only a clean write followed by a failed commit
    // gives DibError::Close.
    return error != DibError::None ? error : saved ? DibError::None : DibError::Close;
}

void SaveBitmapToFile(QWidget* owner, const QString& path, DibHeader* header, const QImage& bitmap)
{
    safesave::Failure failure;
    // A null header, as BitmapToDib returns after its own message, is reported as the colour-table
    // failure.
    const DibError error = header ? SaveDibFile(path, *header, bitmap, &failure) : DibError::ColourTable;
    if (error == DibError::None)
        return;
    // What the disk or the folder refused is said too, in words that name the file.
    QString text = DibErrorText(error);
    // The extra line is added only when the safe file recorded a failure, as after Open or Commit.
    if (failure)
        text += QLatin1Char('\n') + userfile::SaveFailureText(path, failure);
    prompt::MessageBox(text, QString(), prompt::MB_OK | prompt::MB_ICONERROR, owner);
}

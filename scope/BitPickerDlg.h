#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;

// The colours in which selected bits are drawn (0x00BBGGRR).
extern const std::array<int, 16> BitColourPalette;

// What a picker hands back on OK for a mask, without being shown: the mask
// of its items' bits, and the names and colours of the items whose bits are
// set, in item order. The DI and DO pickers name their items as they show
// them ("DI%d:%s" with the functions read from the drive, the language's
// generic texts without them); the bit picker takes the channel's bit names.
struct BitPickerResult {
    uint16_t mask = 0;
    QStringList names;
    QList<int> colours;
};
BitPickerResult IoPickerResult(bool outputs, uint16_t mask, const std::optional<QStringList>& functionNames);
BitPickerResult BitChannelPickerResult(uint16_t mask, const std::array<QString, 16>& bitNames);

// The three pickers with which the user chooses the bits of a bit channel
// that the chart draws: one check box per item, item k standing for bit k.
// Each starts from the mask it is given; after OK it holds the new mask (bits
// above its items as they were given), and the names and colours of the
// checked items in item order. Cancel leaves the caller's state alone.
class CBitPickerDlg : public QDialog {
    Q_OBJECT
public:
    uint16_t m_nMask = 0;
    QStringList m_arrNames;
    QList<int> m_arrColours;

    // Item k's check box (controls firstCheckId + k).
    QCheckBox* CheckBox(int k) const { return m_checks.value(k); }
    int ItemCount() const { return int(m_checks.size()); }

    // OK: the mask, names and colours from the check boxes, then Accepted.
    void OnOK();

protected:
    CBitPickerDlg(int templateId, int firstCheckId, int items, uint16_t mask, QWidget* parent);

    // The texts of the items, built when the dialog is first shown.
    virtual QStringList ItemTexts() = 0;
    // The name that goes into m_arrNames for a checked item: its text unless
    // a picker says otherwise.
    virtual QString ItemName(int k) const;
    virtual int ItemColour(int k) const = 0;

    void showEvent(QShowEvent* event) override;

    QStringList m_arrItemTexts;

private:
    void OnInitDialog();

    int m_nTemplateId;
    QList<QCheckBox*> m_checks;
    bool m_bInitDone = false;
};

// The bits of a bit channel, named by its row of the bit-channel table.
class CBitSelectDlg : public CBitPickerDlg {
    Q_OBJECT
public:
    enum { IDD = 183, IDC_FIRST_BIT = 1263 };
    CBitSelectDlg(uint16_t mask, const std::array<QString, 16>& bitNames, QWidget* parent = nullptr);

protected:
    QStringList ItemTexts() override;
    QString ItemName(int k) const override { return m_bitNames[size_t(k)]; }
    int ItemColour(int k) const override { return BitColourPalette[size_t(k)]; }

private:
    std::array<QString, 16> m_bitNames;
};

// The drive's inputs DI1 to DI10 (bits 0 to 9 of its DI word), named by the
// function each is assigned while a drive is connected: names holds them
// (read before, on the caller's worker), none without a drive.
class CDISelecDlg : public CBitPickerDlg {
    Q_OBJECT
public:
    enum { IDD = 181, IDC_FIRST_DI = 1243, kItems = 10 };
    explicit CDISelecDlg(uint16_t mask, QWidget* parent = nullptr,
                         const std::optional<QStringList>& names = std::nullopt);

    // The function register of each item (DI n: 0x0302 + 2 (n - 1)).
    QList<int> m_arrRegisters;

protected:
    QStringList ItemTexts() override;
    int ItemColour(int k) const override { return BitColourPalette[size_t(15 - k)]; }

private:
    std::optional<QStringList> m_names;
};

// The drive's outputs DO1 to DO8 (bits 0 to 7 of its DO word).
class CDOSelecDlg : public CBitPickerDlg {
    Q_OBJECT
public:
    enum { IDD = 182, IDC_FIRST_DO = 1253, kItems = 8 };
    explicit CDOSelecDlg(uint16_t mask, QWidget* parent = nullptr,
                         const std::optional<QStringList>& names = std::nullopt);

    // The function register of each item (DO n: 0x0400 + 2 (n - 1)).
    QList<int> m_arrRegisters;

protected:
    QStringList ItemTexts() override;
    int ItemColour(int k) const override { return BitColourPalette[size_t(k)]; }

private:
    std::optional<QStringList> m_names;
};

#pragma once
#include <QString>

// The 40 named colours of the colour picker's pop-up, in grid order: entry i
// sits in row i / 8, column i % 8. Each name is a language key of section String.
struct ColourTableEntry {
    int crColour;          // 0x00BBGGRR
    const char* szNameKey; // "IDS_ColourPopup_<i + 1>"
};

constexpr int kColourCount = 40;

// Entry index (0..39); an index out of range gives entry 0.
const ColourTableEntry& ColourTableAt(int index);
// The entry's name in the active language ("Not found" when the key is missing).
QString ColourName(int index);
// The index of the first entry of that colour (top byte ignored), -1 when none has it.
int FindColourIndex(int crColour);

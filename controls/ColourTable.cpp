/*
 * Holds the pop-up's fixed table of 40 colours, each with the language key of its name. Entries
 * are looked up by index or by colour. ColourName turns an entry's key into text in the active
 * language through GetLangString.
 */
#include "controls/ColourTable.h"

#include "controls/ColorRef.h"
#include "shell/core/LangText.h"

#include <array>

namespace {

// The order is grid order. The row * 8 + column indexing and the first-match rule of
// FindColourIndex depend on it, so reordering moves colours between cells.
const std::array<ColourTableEntry, kColourCount> kColours = {{
    {MakeColorRef(0, 0, 0), "IDS_ColourPopup_1"},
    {MakeColorRef(165, 42, 0), "IDS_ColourPopup_2"},
    {MakeColorRef(0, 64, 64), "IDS_ColourPopup_3"},
    {MakeColorRef(0, 85, 0), "IDS_ColourPopup_4"},
    {MakeColorRef(0, 0, 94), "IDS_ColourPopup_5"},
    {MakeColorRef(0, 0, 139), "IDS_ColourPopup_6"},
    {MakeColorRef(75, 0, 130), "IDS_ColourPopup_7"},
    {MakeColorRef(40, 40, 40), "IDS_ColourPopup_8"},
    {MakeColorRef(139, 0, 0), "IDS_ColourPopup_9"},
    {MakeColorRef(255, 104, 32), "IDS_ColourPopup_10"},
    {MakeColorRef(139, 139, 0), "IDS_ColourPopup_11"},
    {MakeColorRef(0, 147, 0), "IDS_ColourPopup_12"},
    {MakeColorRef(56, 142, 142), "IDS_ColourPopup_13"},
    {MakeColorRef(0, 0, 255), "IDS_ColourPopup_14"},
    {MakeColorRef(123, 123, 192), "IDS_ColourPopup_15"},
    {MakeColorRef(102, 102, 102), "IDS_ColourPopup_16"},
    {MakeColorRef(255, 0, 0), "IDS_ColourPopup_17"},
    {MakeColorRef(255, 173, 91), "IDS_ColourPopup_18"},
    {MakeColorRef(50, 205, 50), "IDS_ColourPopup_19"},
    {MakeColorRef(60, 179, 113), "IDS_ColourPopup_20"},
    {MakeColorRef(127, 255, 212), "IDS_ColourPopup_21"},
    {MakeColorRef(125, 158, 192), "IDS_ColourPopup_22"},
    {MakeColorRef(128, 0, 128), "IDS_ColourPopup_23"},
    {MakeColorRef(127, 127, 127), "IDS_ColourPopup_24"},
    {MakeColorRef(255, 192, 203), "IDS_ColourPopup_25"},
    {MakeColorRef(255, 215, 0), "IDS_ColourPopup_26"},
    {MakeColorRef(255, 255, 0), "IDS_ColourPopup_27"},
    {MakeColorRef(0, 255, 0), "IDS_ColourPopup_28"},
    {MakeColorRef(64, 224, 208), "IDS_ColourPopup_29"},
    {MakeColorRef(192, 255, 255), "IDS_ColourPopup_30"},
    {MakeColorRef(72, 0, 72), "IDS_ColourPopup_31"},
    {MakeColorRef(192, 192, 192), "IDS_ColourPopup_32"},
    {MakeColorRef(255, 228, 225), "IDS_ColourPopup_33"},
    {MakeColorRef(210, 180, 140), "IDS_ColourPopup_34"},
    {MakeColorRef(255, 255, 224), "IDS_ColourPopup_35"},
    {MakeColorRef(152, 251, 152), "IDS_ColourPopup_36"},
    {MakeColorRef(175, 238, 238), "IDS_ColourPopup_37"},
    {MakeColorRef(104, 131, 139), "IDS_ColourPopup_38"},
    {MakeColorRef(230, 230, 250), "IDS_ColourPopup_39"},
    {MakeColorRef(255, 255, 255), "IDS_ColourPopup_40"},
}};

}  // namespace

const ColourTableEntry& ColourTableAt(int index)
{
    // Any index out of range, such as -1 or 40, yields entry 0, so the caller always gets a valid
    // reference.
    return kColours[(index >= 0 && index < kColourCount) ? index : 0];
}

QString ColourName(int index)
{
    // The keys are plain ASCII, so a Latin-1 conversion keeps them unchanged.
    return GetLangString(QString::fromLatin1(ColourTableAt(index).szNameKey));
}

int FindColourIndex(int crColour)
{
    for (int i = 0; i < kColourCount; ++i)
        if (kColours[i].crColour == (crColour & 0xFFFFFF))
            return i;
    // A -1 here leaves the grid's chosen cell on the custom button.
    return -1;
}

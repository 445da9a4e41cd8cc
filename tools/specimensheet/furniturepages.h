#pragma once
// The specimen pages of the staff furniture: clefs and key signatures; bar
// lines, repeats, endings, time signatures and triplets; dynamics, graphic
// symbols, texts, tablature numbers and bar-head previews. Layout units as
// on the other pages; the page sizes are given with each.
class Engraver;

constexpr double FurniturePageWidth = 1100;
constexpr double ClefsKeysPageHeight = 2600;
constexpr double BarsRepeatsPageHeight = 1320;
constexpr double SymbolsTextsPageHeight = 1880;

void ClefsAndKeysPage(Engraver &engraver);
void BarsAndRepeatsPage(Engraver &engraver);
void SymbolsAndTextsPage(Engraver &engraver);

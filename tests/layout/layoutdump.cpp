/*
 * Turns the laid-out bars of a line into text that tests compare with golden files. Each bar gives
 * a line of its figures, followed by its entries and then its texts, in collection order. Nothing
 * is sorted or rounded here, so a change of order, spelling or field shows up as a difference in
 * the golden dumps.
 */
#include "layout/layoutdump.h"

#include "layout/barspacing.h"

#include <sstream>

std::string DumpBarInfoColl(const TBarInfoColl &bars)
{
    std::ostringstream out;
    for (int i = 0; i < bars.Count(); ++i) {
        const TBarInfoObject &b = *bars.Bar(i);
        // The int casts print the number even where a field's type would stream as a character or
        // not at all.
        out << "bar " << b.BarNumber << " ordinal=" << b.Ordinal << " ticks=" << b.StartTick << "+" << b.Length
            << " merge=" << int(b.MergeKind) << " x=" << b.X << " lead=" << b.Lead << " leadExtra=" << b.LeadExtra
            << " content=" << b.ContentWidth << " trail=" << b.Trail << " extra=" << b.ExtraWidth
            << " total=" << b.TotalWidth << " shift=" << b.BarShift << " rect=" << b.Left << "," << b.Top << " "
            << b.Right << "," << b.Bottom << "\n";
        for (int k = 0; k < b.Entries.Count(); ++k) {
            const TSpaceObject &e = *b.Entries.Entry(k);
            out << "  entry tick=" << e.Tick << " class=" << int(e.NoteClass) << " length=" << e.Length
                << " x=" << e.X << " width=" << e.Width << " acc=" << int(e.Accidentals)
                << " ornament=" << e.OrnamentKind << " marks=" << e.MarkCount << " extents=" << e.LeftExtent << ","
                << e.RightExtent << " extra=" << e.ExtraSpace << "\n";
        }
        for (int k = 0; k < b.Texts.Count(); ++k) {
            const TSpaceObject &t = *b.Texts.Entry(k);
            out << "  text tick=" << t.Tick << " kind=" << t.TextKind() << " x=" << t.X << " width=" << t.Width
                << " parts=" << t.LeftPart() << "," << t.RightPart() << "\n";
        }
    }
    return out.str();
}

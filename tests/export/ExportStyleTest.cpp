// The cell style record, what makes two styles equal, and the registry that
// numbers them.

#include "common/Errors.h"
#include "export/ExportCellStyle.h"
#include "export/ExportStyleManager.h"

#include <functional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace orvane::exporting;

// Two cells look the same exactly when their records are equal, StyleHash
// aside: each field of the record, changed alone, makes another style.
TEST(ExportCellStyle, EveryFieldButTheHashTellsStylesApart)
{
    const ExportCellStyle base = defaultExportCellStyle();
    ExportCellStyle sameButHash = base;
    sameButHash.StyleHash = 0x12345678;
    EXPECT_EQ(sameButHash, base);
    EXPECT_EQ(styleHash(sameButHash), styleHash(base));

    const std::vector<std::pair<const char*, std::function<void(ExportCellStyle&)>>> changes = {
        {"alignment", [](ExportCellStyle& s) { s.AlignText = 2; }},
        {"font name", [](ExportCellStyle& s) { s.setFontName("Arial"); }},
        {"byte after the font name", [](ExportCellStyle& s) { s.FontName[32] = 'x'; }},
        {"font style", [](ExportCellStyle& s) { s.FontStyle = kFontItalic; }},
        {"font colour", [](ExportCellStyle& s) { s.FontColor = rgbColor(1, 0, 0); }},
        {"font size", [](ExportCellStyle& s) { s.FontSize = 9; }},
        {"character set", [](ExportCellStyle& s) { s.FontCharset = 204; }},
        {"left border default", [](ExportCellStyle& s) { s.border(BorderSide::Left).IsDefault = 1; }},
        {"bottom border width", [](ExportCellStyle& s) { s.border(BorderSide::Bottom).Width = 2; }},
        {"top border colour", [](ExportCellStyle& s) { s.border(BorderSide::Top).Color = 1; }},
        {"brush style", [](ExportCellStyle& s) { s.BrushStyle = 0; }},
        {"background", [](ExportCellStyle& s) { s.BrushBkColor ^= 1; }},
        {"pattern colour", [](ExportCellStyle& s) { s.BrushFgColor = 5; }},
    };
    for (const auto& [what, change] : changes) {
        ExportCellStyle changed = base;
        change(changed);
        EXPECT_FALSE(changed == base) << what;
        TcxExportStyleManager registry;
        ExportCellStyle first = base;
        EXPECT_EQ(registry.AddStyle(first), 0) << what;
        EXPECT_EQ(registry.AddStyle(changed), 1) << what;
    }
}

TEST(TcxExportStyleManager, EqualStylesShareAnIndexInOrderOfFirstUse)
{
    TcxExportStyleManager registry;
    ExportCellStyle a = defaultExportCellStyle();
    ExportCellStyle b = a;
    b.AlignText = 2;
    EXPECT_EQ(registry.AddStyle(a), 0);
    EXPECT_EQ(registry.AddStyle(b), 1);
    ExportCellStyle again = defaultExportCellStyle();
    again.StyleHash = 0xDEADBEEF; // the hash is the registry's to fill
    EXPECT_EQ(registry.AddStyle(again), 0);
    EXPECT_EQ(again.StyleHash, styleHash(a));
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.StyleAt(1).AlignText, 2);
    EXPECT_THROW(registry.StyleAt(2), orvane::EcxExportData);
    EXPECT_THROW(registry.StyleAt(-1), orvane::EcxExportData);
}

// The hash only finds candidates: styles whose hashes collide stay apart.
// The hash rotates by 5 of 32 bits a byte, so the same bit flipped in two
// bytes 32 apart cancels out (byte 10 is FontName[9], byte 42 the top byte
// of FontSize).
TEST(TcxExportStyleManager, StylesWithTheSameHashStayApart)
{
    const ExportCellStyle base = defaultExportCellStyle();
    ExportCellStyle collides = base;
    collides.FontName[9] ^= 1;
    collides.FontSize ^= std::int32_t(1) << 24;
    ASSERT_EQ(styleHash(collides), styleHash(base));
    TcxExportStyleManager registry;
    ExportCellStyle first = base;
    EXPECT_EQ(registry.AddStyle(first), 0);
    EXPECT_EQ(registry.AddStyle(collides), 1);
    EXPECT_EQ(int(registry.StyleAt(1).FontSize), int(collides.FontSize)); // packed fields: compared as values
}
